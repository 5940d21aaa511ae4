/*
 * Turns settings into the text of the settings file and back, one key to a line. parse_settings()
 * and set_setting() both trim the key and value and hand them to set_value(), which checks a value
 * before storing it and returns a message when it refuses. Writing goes through settings_text(),
 * and setting_value() looks its answer up in that same text, so a value asked for alone has the
 * form the file gives it. The name tables serve both reading and writing, and calls share no state
 * but these constants.
 */
#include "tracker/settings/settings_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace tracker {

namespace {

// Indexed by the value of ScreenElement, so the order must follow the enumeration:
// own_attributes[index] and element_names[index] are taken to be the same element. A name moved
// here would give the user's colours to another part of the screen.
constexpr std::array<std::string_view, screen_element_count> element_names{
    "top_row",      "column_heads", "list_text",  "selection_bar", "done_tasks",
    "overdue_mark", "key_line",     "menu_bar",   "menu",          "menu_letter",
    "form_fields",  "message_row",  "notes_text", "notes_block"};

// The index is the colour's number in an attribute. Foregrounds may be any of the sixteen; a
// background has three bits and so takes only the first eight, black to light gray.
constexpr std::array<std::string_view, 16> colour_names{
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light gray",    "dark gray", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white"};

// The first pair is also what name_of() falls back on for a value the table does not hold.
constexpr std::array<std::pair<ColourSet, std::string_view>, 3> colour_set_names{
    {{ColourSet::colour, "colour"},
     {ColourSet::monochrome, "monochrome"},
     {ColourSet::own, "own"}}};

constexpr std::array<std::pair<DateFormat, std::string_view>, 3> date_format_names{
    {{DateFormat::month_day_year, "MM/DD/YY"},
     {DateFormat::day_month_year, "DD/MM/YY"},
     {DateFormat::iso, "YYYY-MM-DD"}}};

constexpr std::string_view own_colour_prefix = "own_colour.";
constexpr std::string_view program_prefix = "program.";

// A carriage return is no space here, which is why parse_settings() takes it off the line's end
// itself.
bool is_space(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Lower case, runs of spaces as one: how names are compared.
std::string folded(std::string_view text) {
    std::string result;
    for (const char c : trimmed(text)) {
        if (is_space(c)) {
            // back() has a character to look at: trimmed() took off the leading spaces, so the
            // first character went through the other branch. "Light", three spaces and "Blue"
            // become "light blue".
            if (result.back() != ' ') {
                result += ' ';
            }
        } else {
            result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return result;
}

// Searches only the first `count` names: 16 for a foreground, 8 for a background. The name must be
// folded already, since it is compared exactly with the lower-case table.
std::optional<std::size_t> colour_index(std::string_view name, std::size_t count) {
    for (std::size_t index = 0; index < count; ++index) {
        if (colour_names[index] == name) {
            return index;
        }
    }
    return std::nullopt;
}

// Both sides are folded, so "mm/dd/yy" finds the entry written in capitals.
template <typename Value, std::size_t count>
std::optional<Value> named(const std::array<std::pair<Value, std::string_view>, count>& names,
                           std::string_view text) {
    for (const auto& [value, name] : names) {
        if (folded(name) == folded(text)) {
            return value;
        }
    }
    return std::nullopt;
}

template <typename Value, std::size_t count>
std::string_view name_of(const std::array<std::pair<Value, std::string_view>, count>& names,
                         Value value) {
    for (const auto& [candidate, name] : names) {
        if (candidate == value) {
            return name;
        }
    }
    return names.front().second;
}

std::optional<bool> yes_or_no(std::string_view text) {
    const std::string word = folded(text);
    if (word == "yes") {
        return true;
    }
    if (word == "no") {
        return false;
    }
    return std::nullopt;
}

// The whole text must be the number: "12" gives 12, while "12 cpi", "+12", an empty text and a
// number too large for an int give nothing. A minus sign is accepted, so the range is left to the
// callers.
std::optional<int> whole_number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Sets the program entry's field; a message when the line is not taken.
std::optional<std::string> set_program_field(Settings& settings, std::string_view key,
                                             std::string_view value) {
    // The caller has checked the prefix. "program.3.label" leaves "3.label": the dot is at 1, the
    // number is 3, the field is "label", and programs[2] is set.
    const std::string_view rest = key.substr(program_prefix.size());
    const std::size_t dot = rest.find('.');
    const std::optional<int> number =
        dot == std::string_view::npos ? std::nullopt : whole_number(rest.substr(0, dot));
    if (!number) {
        return "unknown setting " + quoted(key);
    }
    if (*number < 1 || *number > static_cast<int>(max_programs)) {
        return "program entries run from 1 to " + std::to_string(max_programs);
    }
    ProgramEntry& entry = settings.programs[static_cast<std::size_t>(*number - 1)];
    const std::string_view field = rest.substr(dot + 1);
    if (field == "label") {
        entry.label = value;
    } else if (field == "command") {
        entry.command = value;
    } else if (field == "ask" || field == "pass_task") {
        const std::optional<bool> flag = yes_or_no(value);
        if (!flag) {
            return quoted(key) + " takes yes or no";
        }
        (field == "ask" ? entry.asks : entry.passes_task) = *flag;
    } else {
        return "unknown setting " + quoted(key);
    }
    return std::nullopt;
}

// Key and value must come trimmed. Keys are matched exactly, case included, while listed names and
// yes or no are compared folded. A refusal returns before anything is stored, so the earlier value
// or the default stands.
std::optional<std::string> set_value(Settings& settings, std::string_view key,
                                     std::string_view value) {
    if (key == "colours") {
        const auto set = named(colour_set_names, value);
        if (!set) {
            return "\"colours\" takes colour, monochrome or own";
        }
        settings.colour_set = *set;
    } else if (key == "printer") {
        if (value.empty()) {
            return "\"printer\" needs a printer name or a file";
        }
        settings.printer = value;
    } else if (key == "printer_pitch") {
        const std::optional<int> pitch = whole_number(value);
        // The pitches allowed come from printer_pitches, but the message spells them out: a pitch
        // added there has to be added to the text below too.
        if (!pitch || std::ranges::find(printer_pitches, *pitch) == printer_pitches.end()) {
            return "\"printer_pitch\" takes 10, 12 or 17";
        }
        settings.printer_pitch = *pitch;
    } else if (key == "date_format") {
        const auto format = named(date_format_names, value);
        if (!format) {
            return "\"date_format\" takes MM/DD/YY, DD/MM/YY or YYYY-MM-DD";
        }
        settings.date_format = *format;
    } else if (key == "mouse") {
        const std::optional<bool> flag = yes_or_no(value);
        if (!flag) {
            return "\"mouse\" takes yes or no";
        }
        settings.mouse = *flag;
    } else if (key.starts_with(own_colour_prefix)) {
        const std::string_view element = key.substr(own_colour_prefix.size());
        for (std::size_t index = 0; index < element_names.size(); ++index) {
            if (element_names[index] == element) {
                const std::optional<std::uint8_t> attribute = parse_attribute(value);
                if (!attribute) {
                    return quoted(key) + " takes a colour such as \"yellow on blue\"";
                }
                // Stored whichever colour set is chosen; attributes_in_use() looks at it only when
                // the set is `own`.
                settings.own_attributes[index] = *attribute;
                return std::nullopt;
            }
        }
        return "unknown setting " + quoted(key);
    } else if (key.starts_with(program_prefix)) {
        return set_program_field(settings, key, value);
    } else {
        return "unknown setting " + quoted(key);
    }
    return std::nullopt;
}

// A text as one line of the file.
std::string one_line(std::string_view text) {
    // A line break left in a command would end its line early, and the rest would be read back as
    // a setting of its own.
    std::string line(text);
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return std::string(trimmed(line));
}

void add_line(std::string& text, std::string_view key, std::string_view value) {
    const std::string line = one_line(value);
    // An empty value is written as "key =" with nothing after the sign. setting_value() searches
    // for just that much, so it finds both forms.
    text.append(key).append(line.empty() ? " =" : " = ").append(line).append("\n");
}

}  // namespace

std::optional<std::string> set_setting(Settings& settings, std::string_view key,
                                       std::string_view value) {
    return set_value(settings, trimmed(key), trimmed(value));
}

std::string setting_value(const Settings& settings, std::string_view key) {
    const std::string text = settings_text(settings);
    // The space and equals sign keep "printer" from matching the line of "printer_pitch".
    const std::string start = std::string(key) + " =";
    for (std::size_t line = 0; line < text.size();) {
        // Every row of settings_text() ends in a line break, so one is found each time and end + 1
        // is the next row or the end of the text.
        const std::size_t end = text.find('\n', line);
        const std::string_view row = std::string_view(text).substr(line, end - line);
        if (row.starts_with(start)) {
            return std::string(trimmed(row.substr(start.size())));
        }
        line = end + 1;
    }
    return {};
}

std::string_view screen_element_name(ScreenElement element) {
    return element_names[static_cast<std::size_t>(element)];
}

std::string_view colour_name(std::size_t colour) {
    // The mask keeps the index inside the table: 17 gives the name of 1, "blue".
    return colour_names[colour & 0x0FU];
}

// 0x1E has 14 in its low four bits and 1 in the next three, giving "yellow on blue"; 0x9E has the
// top bit as well and adds " blink".
std::string attribute_text(std::uint8_t attribute) {
    std::string text(colour_names[attribute & 0x0FU]);
    text.append(" on ").append(colour_names[(attribute >> 4U) & 0x07U]);
    if ((attribute & 0x80U) != 0) {
        text.append(" blink");
    }
    return text;
}

std::optional<std::uint8_t> parse_attribute(std::string_view text) {
    std::string words = folded(text);
    bool blink = false;
    // Taken off before the split, or it would be read as part of the background's name.
    if (words.ends_with(" blink")) {
        blink = true;
        words.resize(words.size() - std::string_view(" blink").size());
    }
    const std::size_t on = words.find(" on ");
    if (on == std::string::npos) {
        return std::nullopt;
    }
    const auto foreground = colour_index(std::string_view(words).substr(0, on), 16);
    // Eight names only: "white on light blue" is refused, because background 9 shifted up four
    // bits would set the blink bit.
    const auto background = colour_index(std::string_view(words).substr(on + 4), 8);
    if (!foreground || !background) {
        return std::nullopt;
    }
    // For "yellow on red blink" this is 14 | 64 | 128, or 0xCE.
    return static_cast<std::uint8_t>(*foreground | (*background << 4U) | (blink ? 0x80U : 0U));
}

ReadSettings parse_settings(std::string_view text) {
    ReadSettings result;
    int line_number = 0;
    while (!text.empty()) {
        // Counted before any line is skipped, so that a problem's number is the line's place in
        // the file.
        ++line_number;
        const std::size_t end = text.find('\n');
        // When no line break is left, `end` is npos: substr() takes all the rest and the next
        // statement empties `text`, so a last line without a break is read too.
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        line = trimmed(line);
        // Looked for only at the start of the line: a `#` further on belongs to the value.
        if (line.empty() || line.front() == '#') {
            continue;
        }
        // The first equals sign divides the line, so a value may hold more of them:
        // "program.1.command = A=1 run" gives the command "A=1 run".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || trimmed(line.substr(0, equals)).empty()) {
            result.problems.push_back({line_number, "not a \"key = value\" line"});
            continue;
        }
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (auto message = set_value(result.settings, key, value)) {
            result.problems.push_back({line_number, std::move(*message)});
        }
    }
    return result;
}

std::string settings_text(const Settings& settings) {
    std::string text = "# Taskwright settings: one \"key = value\" a line.\n";
    add_line(text, "colours", name_of(colour_set_names, settings.colour_set));
    // Written whichever set is in use, so that saving with another set chosen does not lose the
    // user's own colours.
    for (std::size_t index = 0; index < screen_element_count; ++index) {
        add_line(text, std::string(own_colour_prefix) + std::string(element_names[index]),
                 attribute_text(settings.own_attributes[index]));
    }
    add_line(text, "printer", settings.printer);
    add_line(text, "printer_pitch", std::to_string(settings.printer_pitch));
    add_line(text, "date_format", name_of(date_format_names, settings.date_format));
    add_line(text, "mouse", settings.mouse ? "yes" : "no");
    for (std::size_t index = 0; index < max_programs; ++index) {
        const ProgramEntry& entry = settings.programs[index];
        // An entry equal to the default has no lines, and reading gives the default back. The
        // number in the key is the entry's position, so a gap moves nothing: with the second
        // unused, the third is still written as program.3.
        if (entry.unused()) {
            continue;
        }
        const std::string prefix = std::string(program_prefix) + std::to_string(index + 1) + ".";
        add_line(text, prefix + "label", entry.label);
        add_line(text, prefix + "command", entry.command);
        add_line(text, prefix + "ask", entry.asks ? "yes" : "no");
        add_line(text, prefix + "pass_task", entry.passes_task ? "yes" : "no");
    }
    return text;
}

}  // namespace tracker
