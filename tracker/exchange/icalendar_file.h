#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>

#include "tracker/exchange/exchanged_tasks.h"

namespace tracker {

// iCalendar (RFC 5545), through libical: a VCALENDAR of VTODO components,
// read and written one component at a time. The fields are mapped in
// vtodo_fields.h. Each task keeps the VTODO it came in (with the definitions
// of the zones it names), and is written back in it. Events, journals and
// other components are kept aside; a line that is no property, BEGIN and END
// that do not pair, or a property libical cannot read break the file.
std::unique_ptr<TaskReader> icalendar_reader(std::istream& in);

// `now` (seconds since the epoch) is each component's DTSTAMP.
std::unique_ptr<TaskWriter> icalendar_writer(std::ostream& out, std::int64_t now);

// The name under which a task keeps its VTODO.
inline constexpr std::string_view vtodo_original = "VTODO";

}  // namespace tracker
