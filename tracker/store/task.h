#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tracker/dates/date.h"

namespace tracker {

using TaskId = std::int64_t;

// The limits of rules/task_rules.h: columns of the list (and characters).
inline constexpr std::size_t max_text_length = 70;
inline constexpr std::size_t max_category_length = 10;
inline constexpr std::size_t max_notes_characters = 65536;  // a line end counts one
inline constexpr int highest_priority = 1;                  // "do it now"
inline constexpr int lowest_priority = 9;                   // "some day"
inline constexpr int default_priority = 5;

// One task as the program works with it. Text, category and notes are UTF-8
// in NFC, in memory as in the task file.
struct Task {
    TaskId id = 0;
    std::string text;
    int priority = default_priority;
    std::string category;  // compared ignoring case, shown in capitals
    std::optional<Date> due;
    std::optional<Date> done;  // a task with a completion date is done
    std::int64_t created = 0;  // seconds since the epoch, kept by the program
    std::int64_t changed = 0;
    std::int64_t version = 0;  // raised by every change; what an edit checks
    bool has_notes = false;
    // A repeating task: its iCalendar recurrence rule (the RRULE value; ""
    // for a task that does not repeat), counted from the due date or from
    // the day each occurrence is done.
    std::string repeat;
    bool repeat_after_done = false;
    // A finished occurrence kept as a task of its own: the repeating task
    // it was one of (0 for any other task).
    TaskId series = 0;

    bool is_done() const { return done.has_value(); }
    bool repeats() const { return !repeat.empty(); }
};

// What an edit of a task found.
enum class ChangeOutcome {
    stored,    // committed
    conflict,  // another program changed or removed the task since it was read
};

// A piece of a task's notes that the user deleted, and where it was, kept so
// that it can be put back after the notes were saved.
struct NotesDeletion {
    std::int64_t position = 0;
    std::string text;

    friend bool operator==(const NotesDeletion&, const NotesDeletion&) = default;
};

}  // namespace tracker
