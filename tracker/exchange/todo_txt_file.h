#pragma once

#include <istream>
#include <memory>
#include <ostream>

#include "tracker/exchange/exchanged_tasks.h"

namespace tracker {

// todo.txt by its format's rules: one task a line, "x" and the completion
// date for a done task, then the priority "(A)" (A is 1 ... I is 9, later
// letters 9) for an open one, the creation date, the text. Priority 5 is
// written as none, and none is read as 5 on an open line. Tags stand
// anywhere on the line: the last "+project" is the category; "due:" the due
// date, "pri:" the priority of a done task (a finished task has no place for
// it), "uid:" the identity, "seq:" the count of changes and "note:" the notes,
// with space, line break, tab, CR and "%" written %20, %0A, %09, %0D and %25.
// A repeating task's rule is "rec:" (a count and d, w, m, y, or 1b for each
// weekday; with "+" counted from the due date, else from the day it is done)
// and, when it says more than rec: can, the whole RRULE in "rrule:".
// Contexts, other projects and other tags stay in the text where they stand.
// An empty tag ("+", "due:") says the field is none; a tag not there leaves
// the field as it is. A line without "uid:" is taken for the stored task of
// the same text made the same day. Bytes that are not UTF-8 break the file.
std::unique_ptr<TaskWriter> todo_txt_writer(std::ostream& out);
std::unique_ptr<TaskReader> todo_txt_reader(std::istream& in);

}  // namespace tracker
