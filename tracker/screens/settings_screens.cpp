// The Settings menu: each entry offers a setting's values in a list (a
// printer file is typed), which the settings take as a line of their file
// would; a change is kept in the file at once and shown on the whole screen.

#include <array>
#include <filesystem>

#include "tracker/reports/report_output.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/screens/list_choice.h"
#include "tracker/screens/list_screen.h"
#include "tracker/screens/questions.h"
#include "tracker/settings/settings_file.h"
#include "tracker/settings/settings_text.h"

namespace tracker {

namespace {

constexpr int setting_capacity = 50;

const std::vector<std::string> colour_set_choices{"colour", "monochrome", "own"};

const std::vector<std::string> date_format_choices{"MM/DD/YY", "DD/MM/YY", "YYYY-MM-DD"};
const std::vector<std::string> pitch_choices{"10", "12", "17"};
const std::vector<std::string> yes_no_choices{"yes", "no"};

struct Change {
    std::string key;
    std::string value;
};

// Makes the changes through the settings' own check: the first refusal, or nothing.
std::optional<std::string> refusal(Settings& settings, std::initializer_list<Change> changes) {
    for (const Change& change : changes) {
        if (auto problem = set_setting(settings, change.key, change.value)) {
            return problem;
        }
    }
    return std::nullopt;
}

// The parts as the user knows them, in the order of ScreenElement.
constexpr std::array<std::string_view, screen_element_count> element_labels{
    "Top row",      "Column heads", "Tasks",    "Selection bar", "Done tasks",
    "Overdue mark", "Key line",     "Menu bar", "Menus",         "Menu letters",
    "Form fields",  "Messages",     "Notes",    "Marked notes"};

// Where `value` stands in `values`, ignoring capitals; past the end when it is not there.
std::size_t index_of(const std::vector<std::string>& values, const std::string& value) {
    for (std::size_t index = 0; index < values.size(); ++index) {
        if (case_folded(values[index]) == case_folded(value)) {
            return index;
        }
    }
    return values.size();
}

}  // namespace

std::optional<std::string> ListScreen::ask_setting(std::string_view prompt, std::string_view key,
                                                   int capacity) {
    draw();
    const auto typed = ask_text(console_, palette_, message_row(), prompt,
                                setting_value(settings_, key), capacity, field_state_);
    if (!typed) {
        return std::nullopt;
    }
    return *typed;
}

void ListScreen::use_settings(const Settings& changed) {
    settings_ = changed;
    format_ = settings_.date_format;
    palette_ = palette_for(attributes_in_use(settings_));
    console_.want_mouse(settings_.mouse);
    if (!settings_file_) {
        message_ = "Settings changed for this run: no folder for the settings file is known";
        return;
    }
    std::string kept_as;
    if (const auto failure = save_settings(settings_, *settings_file_, &kept_as)) {
        message_ = "Settings changed for this run, not saved: " + *failure;
        return;
    }
    message_ = kept_as.empty() ? std::string("Settings saved")
                               : "Settings saved; the old file is kept as " +
                                     std::filesystem::path(kept_as).filename().string();
}

void ListScreen::choose_colours() {
    const std::vector<ListEntry> entries{
        {"Colour", {}}, {"Monochrome", {}}, {"Own colours (Settings, Own colour of a part)", {}}};
    draw();
    const auto chosen =
        choose_from_list(console_, palette_, "Colours", entries,
                         index_of(colour_set_choices, setting_value(settings_, "colours")));
    if (!chosen) {
        return;
    }
    Settings changed = settings_;
    if (auto problem = refusal(changed, {{"colours", colour_set_choices[*chosen]}})) {
        message_ = *problem;
        return;
    }
    use_settings(changed);
}

void ListScreen::choose_own_colour() {
    const Attributes in_use = attributes_in_use(settings_);
    std::vector<ListEntry> parts;
    for (std::size_t index = 0; index < screen_element_count; ++index) {
        parts.push_back({std::string(element_labels[index]), in_use[index]});
    }
    draw();
    const auto part = choose_from_list(console_, palette_, "Colour of the part", parts, 0);
    if (!part) {
        return;
    }
    const std::uint8_t was = in_use[*part];
    // The text's colour shown on the part's background, then the background under it.
    std::vector<ListEntry> foregrounds;
    for (std::size_t colour = 0; colour < 16; ++colour) {
        foregrounds.push_back(
            {std::string(colour_name(colour)), static_cast<std::uint8_t>((was & 0x70U) | colour)});
    }
    const auto foreground = choose_from_list(console_, palette_, parts[*part].label + ": text",
                                             foregrounds, was & 0x0FU);
    if (!foreground) {
        return;
    }
    std::vector<ListEntry> backgrounds;
    for (std::size_t colour = 0; colour < 8; ++colour) {
        backgrounds.push_back({std::string(colour_name(colour)),
                               static_cast<std::uint8_t>(*foreground | (colour << 4U))});
    }
    const auto background = choose_from_list(
        console_, palette_, parts[*part].label + ": background", backgrounds, (was >> 4U) & 0x07U);
    if (!background) {
        return;
    }
    const auto attribute =
        static_cast<std::uint8_t>((was & 0x80U) | (*background << 4U) | *foreground);
    // The user's own set starts from the set in use.
    Settings changed = settings_;
    changed.own_attributes = in_use;
    changed.colour_set = ColourSet::own;
    const std::string key =
        "own_colour." + std::string(screen_element_name(static_cast<ScreenElement>(*part)));
    if (auto problem = refusal(changed, {{key, attribute_text(attribute)}})) {
        message_ = *problem;
        return;
    }
    use_settings(changed);
}

void ListScreen::choose_printer() {
    const std::vector<std::string> printers{"PRN", "LPT1", "LPT2"};
    std::vector<ListEntry> entries;
    for (const std::string& name : printers) {
        entries.push_back({name + " (the print spooler)", {}});
    }
    entries.push_back({"A file...", {}});
    draw();
    const std::size_t current = index_of(printers, settings_.printer);
    const auto chosen = choose_from_list(console_, palette_, "Printer", entries, current);
    if (!chosen) {
        return;
    }
    std::optional<std::string> printer;
    if (*chosen < printers.size()) {
        printer = printers[*chosen];
    } else {
        draw();
        const std::string shown = current < printers.size() ? "" : settings_.printer;
        printer = ask_answer(console_, palette_, message_row(), "Print to the file:", shown,
                             setting_capacity, field_state_);
        if (!printer) {
            return;
        }
    }
    std::vector<ListEntry> pitches;
    for (const std::string& pitch : pitch_choices) {
        pitches.push_back({pitch + " characters to the inch, " +
                               std::to_string(line_width_at(std::stoi(pitch))) + " to the line",
                           {}});
    }
    draw();
    const auto pitch =
        choose_from_list(console_, palette_, "Characters to the inch", pitches,
                         index_of(pitch_choices, std::to_string(settings_.printer_pitch)));
    if (!pitch) {
        return;
    }
    Settings changed = settings_;
    if (auto problem =
            refusal(changed, {{"printer", *printer}, {"printer_pitch", pitch_choices[*pitch]}})) {
        message_ = *problem;
        return;
    }
    use_settings(changed);
}

void ListScreen::choose_date_format() {
    std::vector<ListEntry> entries;
    for (const std::string& value : date_format_choices) {
        Settings sample = settings_;
        set_setting(sample, "date_format", value);
        entries.push_back({value + "  (" + format_date(today_, sample.date_format) + ")", {}});
    }
    draw();
    const auto chosen =
        choose_from_list(console_, palette_, "Date format", entries,
                         index_of(date_format_choices, setting_value(settings_, "date_format")));
    if (!chosen) {
        return;
    }
    Settings changed = settings_;
    if (auto problem = refusal(changed, {{"date_format", date_format_choices[*chosen]}})) {
        message_ = *problem;
        return;
    }
    use_settings(changed);
}

void ListScreen::choose_mouse() {
    const std::vector<ListEntry> entries{{"Yes: the screens take the mouse", {}},
                                         {"No: the terminal keeps it for selecting text", {}}};
    draw();
    const auto chosen =
        choose_from_list(console_, palette_, "Mouse", entries,
                         index_of(yes_no_choices, setting_value(settings_, "mouse")));
    if (!chosen) {
        return;
    }
    Settings changed = settings_;
    if (auto problem = refusal(changed, {{"mouse", yes_no_choices[*chosen]}})) {
        message_ = *problem;
        return;
    }
    use_settings(changed);
}

}  // namespace tracker
