#pragma once

#include <libical/ical.h>

#include <optional>
#include <string>
#include <string_view>

namespace tracker {

// A repeating task in a VTODO, for files and servers alike:
//   RRULE        the rule, counted from DTSTART, which stands on the due date
//                (DUE's value and zone); a rule of hours or minutes is none
//                a task holds
//   X-TASKWRIGHT-REPEAT-FROM:COMPLETION
//                the rule counts from the day each occurrence is done, which
//                iCalendar has no property for
//   RELATED-TO;RELTYPE=SIBLING
//                on a completed VTODO without a rule: a finished occurrence,
//                kept as a task of its own, and the repeating task's UID
//   RECURRENCE-ID
//                on a completed VTODO: an occurrence a calendar program
//                finished, under the UID of its series
struct VtodoRepeat {
    std::string rrule;  // as libical writes it; "" for none
    bool after_done = false;
    std::string series_uid;  // a finished occurrence: its series' UID
};

// The repeat the VTODO carries; the reason when its RRULE is no rule of days.
std::optional<std::string> read_vtodo_repeat(icalcomponent* todo, VtodoRepeat& repeat);

// Writes the repeat into `todo`, whose DUE is already written: what already
// says the same is left as it is.
void write_vtodo_repeat(icalcomponent* todo, const VtodoRepeat& repeat);

}  // namespace tracker
