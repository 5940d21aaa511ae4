#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/exchanged_tasks.h"

namespace tracker {

// The checks every format makes of the fields a file carries: the reason to
// leave the task out, or nothing when it can be stored. A category that
// breaks the rules is made valid instead (fit_category).
std::optional<std::string> refusal_of(const IncomingTask& incoming);

// A category that breaks the rules made valid, the change noted in `read`:
// the task is kept, and the original travels on in what the file wrote.
void fit_category(ReadTask& read);

// Text from a file (UTF-8) as the task file's screen shows it, and back.
std::string from_file_text(std::string_view utf8);
std::string to_file_text(std::string_view code_page_437);

// Notes from a file as the task file keeps them: CR LF and a lone CR become
// the line feed the notes end their lines with.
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
// one).
std::string utc_timestamp(std::int64_t seconds);
std::optional<std::int64_t> from_utc_timestamp(std::string_view text);

// True when every byte sequence is UTF-8.
bool is_utf8(std::string_view bytes);

}  // namespace tracker
