#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchanged_tasks.h"

namespace tracker {

// Comma-delimited text (RFC 4180): a header row naming the columns, then
// one record a task, fields quoted where they hold a comma, a quote or a line
// break. UTF-8. Columns: uid, text, priority, category, due, done, notes.
std::string write_csv(const std::vector<ExchangedTask>& tasks);

// The header row, and one task's record appended to `out`: for writing the
// file a task at a time. Text, category and notes are UTF-8.
extern const std::string_view csv_header;
struct CsvRecord {
    std::string_view uid;
    std::string_view text;
    int priority = default_priority;
    std::string_view category;
    std::optional<Date> due;
    std::optional<Date> done;
    std::string_view notes;
};
void append_csv_record(std::string& out, const CsvRecord& record);

// Columns are found by their names in the header, in any order and letter
// case; "text" is needed, unknown columns are passed over. A record with a
// field count other than the header's, a stray or unclosed quote, or bytes
// that are not UTF-8 make the file broken.
ReadTasks read_csv(std::string_view bytes);

}  // namespace tracker
