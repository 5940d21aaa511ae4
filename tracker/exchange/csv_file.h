#pragma once

#include <istream>
#include <memory>
#include <ostream>

#include "tracker/exchange/exchanged_tasks.h"

namespace tracker {

// Comma-delimited text (RFC 4180), UTF-8: a header row naming the columns,
// then one record a task, fields quoted where they hold the delimiter, a
// quote or a line break. Written: uid, text, priority, category, due, done,
// notes, changed (the time of the last change, UTC), sequence (the count of
// changes). A cell that a spreadsheet would take for a formula (one that
// begins with =, +, -, @, tab or CR) is written after a ' and read back
// without it.
std::unique_ptr<TaskWriter> csv_writer(std::ostream& out);

// Columns are found by their names in the header, in any order and letter
// case; "text" or "uid" is needed, unknown ones are passed over, and a
// column that is not there leaves the field as stored. The delimiter is
// the header's: a comma, a semicolon or a tab. Dates are ISO or full dates
// in `context`'s format. A record with a field count other than the
// header's, a stray or unclosed quote, or bytes that are not UTF-8 break
// the file.
std::unique_ptr<TaskReader> csv_reader(std::istream& in, const ReadContext& context);

}  // namespace tracker
