#pragma once

#include <libical/ical.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tracker/store/task_store.h"

namespace tracker {

// The time zones a calendar's times name: its own VTIMEZONEs first, else
// libical's built-in ones.
class TimeZones {
public:
    TimeZones() = default;
    TimeZones(const TimeZones&) = delete;
    TimeZones& operator=(const TimeZones&) = delete;
    ~TimeZones();

    // Takes the component over.
    void add(icalcomponent* vtimezone);
    icaltimezone* find(const char* tzid) const;
    // The file's own definition of a zone, as text ("" when it gave none).
    std::string definition(const char* tzid) const;

private:
    std::vector<icaltimezone*> own_;
};

// Where a task and a VTODO meet, for files and servers alike:
//   SUMMARY          the text (a copy in the task file's characters)
//   PRIORITY 1-9     the priority; 0 or none leaves it as it is
//   CATEGORIES       the first value is the category, the others are kept
//   DUE              the due date: the user's local day of a time (TZID or
//                    UTC, TZ honoured), the date of a DATE
//   STATUS/COMPLETED COMPLETED or CANCELLED is done: on the day COMPLETED
//                    says, else the day of LAST-MODIFIED or DTSTAMP; any
//                    other status is open
//   DESCRIPTION      the notes
//   UID              the identity; an override of one occurrence of a series
//                    (RECURRENCE-ID) is a task of its own
//   SEQUENCE, LAST-MODIFIED  the count of changes and the time of the last:
//                    what tells an older copy
//   CREATED          when the task was made
//   RRULE, RELATED-TO, RECURRENCE-ID  a repeating task's rule and a
//                    finished occurrence's series, as vtodo_repeat.h maps them
// A property absent leaves the task's field as it is.
std::optional<std::string> read_vtodo_fields(icalcomponent* todo, const TimeZones& zones,
                                             IncomingTask& incoming);

// The task's identity for a VTODO: its UID, and for an override the
// occurrence it stands for.
std::string task_uid_of(icalcomponent* todo);

// Writes the task into `todo` (the one it came in, or a new one), changing
// only what differs from the task's fields and leaving every other property
// and component as it is; DTSTAMP is `now`, SEQUENCE and LAST-MODIFIED the
// task's. A due date that came with a time keeps its time of day and zone.
void write_vtodo_fields(icalcomponent* todo, const OutgoingTask& task, std::int64_t now,
                        const TimeZones& zones);

// "20261218T010850Z": a time in UTC as iCalendar writes it.
std::string ical_utc_time(std::int64_t seconds);

// The VTODO of a task that came in no other program's component, as
// write_vtodo_fields() makes it on a new one, written as text directly:
// libical would only build it to write it out again. `dtstamp` is
// ical_utc_time() of the export's time.
void append_new_vtodo(std::string& out, const OutgoingTask& task, std::string_view dtstamp);

// Taskwright's fields of a task as a VTODO carries them (text, category and
// notes as the task file holds them).
struct TaskFieldsOfVtodo {
    std::string text;
    int priority = default_priority;
    std::string category;
    std::optional<Date> due;
    std::optional<Date> done;
    std::string notes;
    std::string repeat;  // the RRULE value; "" for a task that does not repeat
    bool repeat_after_done = false;
    std::string series_uid;  // a finished occurrence: its series' UID; "" for none

    friend bool operator==(const TaskFieldsOfVtodo&, const TaskFieldsOfVtodo&) = default;
};

// Writes into `todo` each field in which `to` differs from `from` (the
// fields as last read from it), as write_vtodo_fields() writes it; every
// other property stays as it is (a series' UID that is "" removes none).
void write_changed_fields(icalcomponent* todo, const TaskFieldsOfVtodo& from,
                          const TaskFieldsOfVtodo& to, const TimeZones& zones);

// The TZIDs the component's properties name.
std::vector<std::string> zones_named_in(icalcomponent* component);

}  // namespace tracker
