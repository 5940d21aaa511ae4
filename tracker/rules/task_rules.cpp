/*
 * Checks a task's fields against their limits, and turns categories and notes into the form they
 * are kept in. Each check returns nothing for a good value, or a RuleBreak whose rule message()
 * puts after the field's label. UTF-8 is tested before any decoded character is relied on, because
 * for_each_code_point() stops silently at the first bad byte. valid_category() repairs where
 * category_rule_break() refuses; normal_category() gives the shown spelling and category_key() the
 * compared one.
 */
#include "tracker/rules/task_rules.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdio>

#include "console/text/graphemes.h"
#include "tracker/rules/unicode_text.h"

namespace tracker {

namespace {

// The refusal messages below spell these limits out as 70, 10 and 65,536, so a changed constant
// needs its message changed with it.
constexpr std::size_t text_columns = max_text_length;
constexpr std::size_t category_columns = max_category_length;
constexpr std::size_t notes_code_points = max_notes_characters;

// Gives `each` the code point, its byte offset and its length in bytes: "aé" makes calls at
// offsets 0 and 1 with lengths 1 and 2. The caller is not told when a bad byte ends the walk, and
// `each` cannot end it early.
template <typename Each>
void for_each_code_point(std::string_view text, Each each) {
    for (std::size_t at = 0; at < text.size();) {
        utf8proc_int32_t code_point = 0;
        const auto length =
            utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()) + at,
                             static_cast<utf8proc_ssize_t>(text.size() - at), &code_point);
        if (length <= 0) {
            return;
        }
        each(code_point, at, static_cast<std::size_t>(length));
        at += static_cast<std::size_t>(length);
    }
}

bool is_control(utf8proc_int32_t code_point) {
    return utf8proc_category(code_point) == UTF8PROC_CATEGORY_CC;
}

bool is_letter(utf8proc_int32_t code_point) {
    switch (utf8proc_category(code_point)) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
            return true;
        default:
            return false;
    }
}

bool is_mark(utf8proc_int32_t code_point) {
    const auto category = utf8proc_category(code_point);
    return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC ||
           category == UTF8PROC_CATEGORY_ME;
}

std::string code_point_name(utf8proc_int32_t code_point) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
    return name;
}

// `lines` lets the line feed through but not a carriage return, so notes with CR LF ends pass only
// after notes_with_line_feeds().
bool has_control(std::string_view text, bool lines) {
    // ASCII's controls are its first 32 bytes and DEL.
    const auto ascii_control = [lines](char c) {
        return (static_cast<unsigned char>(c) < 0x20 && !(lines && c == '\n')) || c == 0x7F;
    };
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
        return std::any_of(text.begin(), text.end(), ascii_control);
    }
    // Beyond ASCII the Unicode category decides, which also finds U+0080 to U+009F: their UTF-8
    // bytes are all 0x80 or above, out of reach of the byte test.
    bool found = false;
    for_each_code_point(text, [&](utf8proc_int32_t code_point, std::size_t, std::size_t) {
        found = found || (is_control(code_point) && !(lines && code_point == '\n'));
    });
    return found;
}

// Both measures are needed: six wide letters are 6 code points but 12 columns, while one letter
// with ten combining marks is 1 column but 11 code points.
bool fits(std::string_view text, std::size_t columns) {
    return text_width(text) <= columns && code_point_count(text) <= columns;
}

}  // namespace

std::string_view field_label(TaskField field) {
    switch (field) {
        case TaskField::text:
            return "Task";
        case TaskField::priority:
            return "Priority";
        case TaskField::category:
            return "Category";
        case TaskField::due:
            return "Due";
        case TaskField::done:
            return "Done";
        case TaskField::notes:
            return "Notes";
    }
    return "Task";
}

std::string RuleBreak::message() const {
    return std::string(field_label(field)) + ": " + rule;
}

std::optional<std::string> outside_text_problem(std::string_view bytes, bool lines) {
    if (!is_utf8(bytes)) {
        return "not UTF-8 text";
    }
    std::optional<std::string> problem;
    for_each_code_point(bytes, [&](utf8proc_int32_t code_point, std::size_t at, std::size_t) {
        // A problem once found is kept and later characters are passed over, so the message names
        // the first one.
        if (problem || !is_control(code_point)) {
            return;
        }
        // CR is one byte, so at + 1 is the next character. With `lines`, CR LF passes, while a
        // lone CR gives "a control character (U+000D)".
        const bool line_end = code_point == '\n' || (code_point == '\r' && at + 1 < bytes.size() &&
                                                     bytes[at + 1] == '\n');
        if (lines && line_end) {
            return;
        }
        problem = code_point == 0 ? std::string("a NUL character")
                                  : "a control character (" + code_point_name(code_point) + ")";
    });
    return problem;
}

std::optional<RuleBreak> text_rule_break(std::string_view text) {
    if (!is_utf8(text)) {
        return RuleBreak{TaskField::text, "not UTF-8 text"};
    }
    // Empty text gives npos just as blanks alone do. A lone tab gets past this test and is refused
    // as a control character below.
    if (text.find_first_not_of(' ') == std::string_view::npos) {
        return RuleBreak{TaskField::text, "type what is to be done"};
    }
    if (has_control(text, false)) {
        return RuleBreak{TaskField::text, "one line without control characters"};
    }
    if (!fits(text, text_columns)) {
        return RuleBreak{TaskField::text,
                         "up to 70 columns (a wide character takes 2) and 70 characters"};
    }
    return std::nullopt;
}

std::optional<RuleBreak> priority_rule_break(int priority) {
    // The highest priority is the smallest number, hence the lower bound: 0 and 10 are refused.
    if (priority < highest_priority || priority > lowest_priority) {
        return RuleBreak{TaskField::priority, "a digit from 1 (do it now) to 9 (some day)"};
    }
    return std::nullopt;
}

std::optional<RuleBreak> category_rule_break(std::string_view category) {
    // Starts false for bytes that are not UTF-8, since the walk would pass the letters before the
    // bad byte. An empty category runs no step and stays true, so a task may have none.
    bool letters = is_utf8(category);
    bool first = true;
    for_each_code_point(category, [&](utf8proc_int32_t code_point, std::size_t, std::size_t) {
        // A mark needs a character before it: "e" with a combining accent passes, the accent alone
        // does not.
        letters = letters && (is_letter(code_point) || (!first && is_mark(code_point)));
        first = false;
    });
    if (!letters) {
        return RuleBreak{TaskField::category,
                         "letters only (of any script), without spaces, digits or signs"};
    }
    if (!fits(category, category_columns)) {
        return RuleBreak{TaskField::category,
                         "up to 10 letters and 10 columns (a wide letter takes 2)"};
    }
    return std::nullopt;
}

std::optional<RuleBreak> notes_rule_break(std::string_view notes) {
    if (!is_utf8(notes)) {
        return RuleBreak{TaskField::notes, "not UTF-8 text"};
    }
    if (has_control(notes, true)) {
        return RuleBreak{TaskField::notes, "no control characters but line ends"};
    }
    if (code_point_count(notes) > notes_code_points) {
        return RuleBreak{TaskField::notes, "up to 65,536 characters"};
    }
    return std::nullopt;
}

std::optional<RuleBreak> task_rule_break(const Task& task, std::string_view notes) {
    if (auto broken = text_rule_break(task.text)) {
        return broken;
    }
    if (auto broken = priority_rule_break(task.priority)) {
        return broken;
    }
    if (auto broken = category_rule_break(task.category)) {
        return broken;
    }
    return notes_rule_break(notes);
}

// Composing first lets an accent typed apart join its letter before the capital is looked up: e
// with a combining acute becomes é, then É.
std::string normal_category(std::string_view category) {
    return in_capitals(in_nfc(category));
}

std::string category_key(std::string_view category) {
    return case_folded(category);
}

// Neither side has to be in its kept form: "Straße" and "STRASSE" both give the key "strasse".
bool same_category(std::string_view a, std::string_view b) {
    return category_key(a) == category_key(b);
}

std::string valid_category(std::string_view any) {
    std::string letters;
    for_each_code_point(any, [&](utf8proc_int32_t code_point, std::size_t at, std::size_t length) {
        if (is_letter(code_point) || (!letters.empty() && is_mark(code_point))) {
            letters.append(any.substr(at, length));
        }
    });
    std::string category = normal_category(letters);
    // The limits are measured on the composed capitals, the form that is kept. Each round drops
    // one cluster: "PROGRAMMING", 11 letters, loses its last G. An empty category fits, which ends
    // the loop at the latest.
    while (!fits(category, category_columns)) {
        // Cut a whole character, marks and all, off the end.
        std::size_t last = 0;
        for (std::size_t at = 0; at < category.size();
             at += console::grapheme_length(category, at)) {
            last = at;
        }
        category.resize(last);
    }
    return category;
}

std::string notes_with_line_feeds(std::string_view notes) {
    std::string lines;
    lines.reserve(notes.size());
    for (std::size_t at = 0; at < notes.size(); ++at) {
        if (notes[at] == '\r') {
            lines += '\n';
            if (at + 1 < notes.size() && notes[at + 1] == '\n') {
                // The CR has already given the line feed, so the one behind it is skipped: CR LF
                // becomes one line feed, not two.
                ++at;
            }
        } else {
            lines += notes[at];
        }
    }
    return lines;
}

}  // namespace tracker
