#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tracker/exchange/exchanged_tasks.h"
#include "tracker/rules/unicode_text.h"

namespace tracker {

// The checks every format makes of the fields a file carries, the task's own
// rules (rules/task_rules.h): the reason to leave the task out, or nothing
// when it can be stored. A reader checks first that each field is UTF-8. A category that
// breaks the rules is made valid instead (fit_category).
std::optional<std::string> refusal_of(const IncomingTask& incoming);

// A category that breaks the rules made valid, the change noted in `read`:
// the task is kept, and the original travels on in what the file wrote.
void fit_category(ReadTask& read);

// Text from a file (UTF-8) as the program holds it: in NFC.
std::string from_file_text(std::string_view utf8);

// Notes from a file as the task file keeps them: NFC, CR LF and a lone CR
// become the line feed the notes end their lines with.
std::string notes_from_file(std::string_view utf8);

// A date from a file: "YYYY-MM-DD", or a full date in the user's format;
// the reason, naming the field and the forms taken, when it is neither.
// Empty text is no date.
std::optional<std::string> read_file_date(std::string_view text, std::string_view field,
                                          DateFormat format, std::optional<Date>& date);

// The local day of a time in seconds since the epoch (TZ honoured), and the
// time of that day's local noon.
Date local_day_of(std::int64_t seconds);
std::int64_t local_noon(Date day);

// A time in UTC as "2026-12-17T21:46:27Z", and back (nothing when it is not
// one); compact as iCalendar and Taskwarrior write it, "20261217T214627Z".
std::string utc_timestamp(std::int64_t seconds);
std::string compact_utc_timestamp(std::int64_t seconds);
std::optional<std::int64_t> from_utc_timestamp(std::string_view text);

}  // namespace tracker
