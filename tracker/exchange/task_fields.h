#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/exchanged_tasks.h"
#include "rules/unicode_text.h"

namespace tracker {

// The checks every format makes of a task read from a file, the task's own
// rules (rules/task_rules.h): the reason to leave it out, or nothing when the
// task can be stored. A reader checks first that each field is UTF-8.
std::optional<std::string> refusal_of(const IncomingTask& incoming);

// Text from a file (UTF-8) as the program holds it: in NFC.
std::string from_file_text(std::string_view utf8);

// Notes from a file as the task file keeps them: NFC, CR LF and a lone CR
// become the line feed the notes end their lines with.
std::string notes_from_file(std::string_view utf8);

// A date from a file ("YYYY-MM-DD"), with the reason when it is not one.
std::optional<std::string> read_iso_date(std::string_view text, std::string_view field,
                                         std::optional<Date>& date);

// The UTC day of a time in seconds since the epoch, as "YYYY-MM-DD".
std::string iso_day_of(std::int64_t seconds);

// Takes the first line off `bytes`, without its LF or CR LF.
std::string_view take_line(std::string_view& bytes);

}  // namespace tracker
