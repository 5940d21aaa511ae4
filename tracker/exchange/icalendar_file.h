#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchanged_tasks.h"

namespace tracker {

// iCalendar (RFC 5545): one VCALENDAR of VTODO components, through libical.
// SUMMARY is the text, PRIORITY 1 to 9 the priority (0 or none is 5), the
// first of CATEGORIES the category, DUE and COMPLETED the dates (a date and
// time counts by its date), DESCRIPTION the notes and UID the identity.
// `now` (seconds since the epoch) stamps the file. libical reads values
// without the white space at either end.
std::string write_icalendar(const std::vector<ExchangedTask>& tasks, std::int64_t now);

// Components other than VTODO are passed over. A line that is no property,
// BEGIN and END that do not pair, or anything libical cannot read make the
// file broken.
ReadTasks read_icalendar(std::string_view bytes);

}  // namespace tracker
