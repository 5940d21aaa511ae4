#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchanged_tasks.h"

namespace tracker {

// todo.txt: one task a line. An open task is "(E) 2026-03-02 text", a done
// one "x 2026-03-05 2026-03-02 text" (completion, then creation date); the
// priority letter A is 1 ... I is 9. After the text, as tags: "+CATEGORY",
// "due:YYYY-MM-DD", "pri:E" for a done task, "uid:..." and the notes as
// "note:..." with space, line break, tab and "%" written as %20, %0A, %09,
// %0D and %25. When the text's last word looks like a tag, every tag is
// written, empty ones too ("+", "due:"), so that the text reads back whole.
std::string write_todo_txt(const std::vector<ExchangedTask>& tasks);

// Reads what the above writes and what other programs write: the letters J
// to Z are priority 9, no letter is 5; "+project" is the category; tags are
// read from the end of the line back to the text, and "@context" stays in
// it. Bytes that are not UTF-8 make the file broken.
ReadTasks read_todo_txt(std::string_view bytes);

}  // namespace tracker
