#pragma once

#include <istream>
#include <memory>
#include <ostream>

#include "tracker/exchange/exchanged_tasks.h"

namespace tracker {

// Taskwarrior's JSON, as `task export` writes it and `task import` takes it:
// a list of objects, or one object a line.
//   uuid         the identity (a task made here gets a UUID of version 8
//                holding its id and creation time, the same in every export;
//                one whose identity from elsewhere is no UUID carries it in
//                "twuid", which Taskwarrior keeps)
//   description  the text
//   priority     H is 2, M is 4, L is 7, none is 5; written back H for 1-2,
//                M for 3-4, none for 5, L for 6-9, and the exact number in
//                "twpriority", which Taskwarrior keeps
//   project      the category
//   due, end     the due and completion dates, as the user's local days
//   status       completed is done; deleted tasks are left out and counted
//   recur        a recurring task's parent (status recurring) is one
//                repeating task: recur and until its rule (recur_value.h;
//                "twrrule" holds the whole rule where recur says less,
//                "twrepeatfrom": "completion" one counted from the day it is
//                done), due on its earliest occurrence still to do; those
//                occurrences (parent, imask) are taken into it, and the
//                completed ones are finished occurrences of it. Written back
//                as such a parent, a finished occurrence naming it in parent.
//   entry, modified  when the task was made and last changed
//   annotations  the notes, one "YYYY-MM-DD text" line each; the lines
//                without a date go out as one annotation made when the task
//                was made, and come back without one
// Everything else (tags, scheduled, wait, UDAs) is kept with the task and
// written back.
std::unique_ptr<TaskReader> taskwarrior_reader(std::istream& in);
std::unique_ptr<TaskWriter> taskwarrior_writer(std::ostream& out);

inline constexpr std::string_view taskwarrior_original = "taskwarrior";

}  // namespace tracker
