#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tracker/settings/settings.h"

namespace tracker {

// A line of the settings file that was not taken, and why.
struct SettingsProblem {
    int line = 0;  // counted from 1
    std::string message;

    friend bool operator==(const SettingsProblem&, const SettingsProblem&) = default;
};

struct ReadSettings {
    Settings settings;
    std::vector<SettingsProblem> problems;
};

// Reads `key = value` lines; blank lines and lines starting with `#` are
// skipped. A damaged line or an unknown key is reported and the rest is
// still read; what no line sets keeps its default. A key set twice takes
// the later value.
ReadSettings parse_settings(std::string_view text);

// The whole file: every key, one a line. Line breaks inside a text become
// spaces, and spaces around it go, as reading would drop them.
std::string settings_text(const Settings& settings);

// Sets `key` as a line of the file would: nothing when taken, else why not.
std::optional<std::string> set_setting(Settings& settings, std::string_view key,
                                       std::string_view value);
// The value of `key` as the file writes it; empty for a key it does not write.
std::string setting_value(const Settings& settings, std::string_view key);

// "white on blue", "yellow on red blink": how the file writes an attribute.
std::string attribute_text(std::uint8_t attribute);
std::optional<std::uint8_t> parse_attribute(std::string_view text);

std::string_view screen_element_name(ScreenElement element);
// "black", "blue" ... "white": the sixteen colours' names, by number.
std::string_view colour_name(std::size_t colour);

}  // namespace tracker
