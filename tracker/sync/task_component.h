#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tracker/exchange/vtodo_fields.h"
#include "tracker/store/task.h"

namespace tracker {

// The fields of a task that Taskwright keeps, as the task file keeps them
// and the exchange's VTODO mapping reads and writes them; the rest of an
// item is left to the server's own text.
using TaskwrightFields = TaskFieldsOfVtodo;

// The notes cut, a whole character at a time, to the most a task's notes may hold.
std::string notes_within_limit(std::string notes);

// What an item of the collection says of its task.
struct ItemTask {
    TaskwrightFields fields;
    std::string uid;
    std::int64_t created = 0;  // seconds since the epoch; 0 when not given
    std::int64_t changed = 0;  // LAST-MODIFIED, else DTSTAMP; 0 when neither
};

// The task of an item's iCalendar text (its first VTODO that is no
// exception of a repeating one), fitted to what a task file holds; nothing
// when the item holds no task or cannot be read (its text not UTF-8).
std::optional<ItemTask> read_item(const std::string& calendar_text);

// The item's text with Taskwright's fields set to `fields`: only a field that
// differs is rewritten, and everything else the item holds (alarms, more
// categories, colours, other programs' X- properties, other components) stays.
// `changed` stamps LAST-MODIFIED.
std::string item_with(const std::string& calendar_text, const TaskwrightFields& fields,
                      std::int64_t changed, std::int64_t now);

// A new item for a task that the server has not seen.
std::string new_item(const TaskwrightFields& fields, const std::string& uid, std::int64_t created,
                     std::int64_t changed, std::int64_t now);

}  // namespace tracker
