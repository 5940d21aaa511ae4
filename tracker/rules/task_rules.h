#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tracker/store/task.h"

namespace tracker {

// What a task may hold, checked alike by every way a task comes in: the task
// form, the command line, each import, the rename of a category, the store.
//
// - Text: not empty, no control character, at most 70 columns wide as the
//   list shows it (text_width(): a wide character counts 2, a combining mark
//   0) and at most 70 code points, the task file's own limit.
// - Category: empty, or letters of any script (with their combining marks),
//   at most 10 columns wide and 10 code points; kept in capitals (see
//   normal_category()) and compared by Unicode case folding.
// - Priority: 1 (do it now) to 9 (some day).
// - Due and done: dates from 1980-01-01 to 2079-12-31 (dates/date.h).
// - Notes: any text without control characters but the line feed that ends
//   each line, at most 65,536 code points.
// All text is UTF-8 in NFC.

enum class TaskField { text, priority, category, due, done, notes };

// "Task", "Priority", "Category", "Due", "Done", "Notes": as the form labels them.
std::string_view field_label(TaskField field);

// A value that breaks a rule: which field, and the rule it breaks.
struct RuleBreak {
    TaskField field = TaskField::text;
    std::string rule;

    // "Category: letters only (of any script), no spaces, digits or signs".
    std::string message() const;
};

// Text that comes from outside (an argument, a file's field): what is wrong
// with its bytes, or nothing when it is UTF-8 without control characters
// (line feeds allowed when `lines`, a CR before one too).
std::optional<std::string> outside_text_problem(std::string_view bytes, bool lines = false);

std::optional<RuleBreak> text_rule_break(std::string_view text);
std::optional<RuleBreak> priority_rule_break(int priority);
std::optional<RuleBreak> category_rule_break(std::string_view category);
std::optional<RuleBreak> notes_rule_break(std::string_view notes);
// The first rule the task or its notes break, in the form's order.
std::optional<RuleBreak> task_rule_break(const Task& task, std::string_view notes = {});

// A category as kept and shown: NFC, in capitals.
std::string normal_category(std::string_view category);
// Whether two categories are one: equal after Unicode case folding.
bool same_category(std::string_view a, std::string_view b);
// The form categories are compared and ordered in: equal for the same
// category however it is spelt (capitals or not, accents typed either way).
std::string category_key(std::string_view category);
// Any text made into a category that keeps the rules: its letters and marks
// only, in capitals, cut to the limits (empty when none is left).
std::string valid_category(std::string_view any);

// Notes with each CR LF, and each lone CR, as the line feed notes end their
// lines with.
std::string notes_with_line_feeds(std::string_view notes);

}  // namespace tracker
