// The Settings menu: each entry offers a setting's values in a list (a
// printer file is typed), which the settings take as a line of their file
// would; a change is kept in the file at once and shown on the whole screen.

#include <array>
#include <filesystem>

#include "tracker/reports/report_output.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/screens/list_choice.h"
#include "tracker/screens/list_commands.h"
#include "tracker/screens/list_screen.h"
#include "tracker/screens/questions.h"
#include "tracker/settings/settings_file.h"
#include "tracker/settings/settings_text.h"

namespace tracker {

namespace {

constexpr int setting_capacity = 50;

// The position in this list is also the position in the menu that choose_colours shows, so both
// must keep the same order. The words are the values the settings take.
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
    // Changes made before a refused one stay in the settings passed in. The callers therefore pass
    // a copy and drop it when a problem comes back.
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

// The new settings take effect before any attempt to save them, so a missing or unwritable file
// costs the user nothing in this run. The palette is worked out again from them, since the screens
// draw with it and not with the settings.
void ListScreen::use_settings(const Settings& changed) {
    settings_ = changed;
    palette_ = palette_for(attributes_in_use(settings_));
    console_.want_mouse(settings_.mouse);
    if (!settings_file_) {
        message_ = "Settings changed for this run: no folder for the settings file is known";
        return;
    }
    // Filled by save_settings when it keeps the old file under another name. The message shows
    // that file's name without its folder.
    std::string kept_as;
    if (const auto failure = save_settings(settings_, *settings_file_, &kept_as)) {
        message_ = "Settings changed for this run, not saved: " + *failure;
        return;
    }
    message_ = kept_as.empty() ? std::string("Settings saved")
                               : "Settings saved; the old file is kept as " +
                                     std::filesystem::path(kept_as).filename().string();
}

void list_command::choose_colours(ListScreen& screen) {
    const std::vector<ListEntry> entries{
        {"Colour", {}}, {"Monochrome", {}}, {"Own colours (Settings, Own colour of a part)", {}}};
    screen.repaint();
    const auto chosen =
        choose_from_list(screen.console(), screen.palette(), "Colours", entries,
                         index_of(colour_set_choices, setting_value(screen.settings(), "colours")));
    if (!chosen) {
        return;
    }
    Settings changed = screen.settings();
    if (auto problem = refusal(changed, {{"colours", colour_set_choices[*chosen]}})) {
        screen.tell(*problem);
        return;
    }
    screen.use_settings(changed);
}

// Asks for the part, its text colour and its background in turn, and leaving any of the three
// lists changes nothing. Each list shows its entries in the colours they would give, so the user
// sees the result before choosing.
void list_command::choose_own_colour(ListScreen& screen) {
    const Attributes in_use = attributes_in_use(screen.settings());
    std::vector<ListEntry> parts;
    for (std::size_t index = 0; index < screen_element_count; ++index) {
        parts.push_back({std::string(element_labels[index]), in_use[index]});
    }
    screen.repaint();
    const auto part =
        choose_from_list(screen.console(), screen.palette(), "Colour of the part", parts, 0);
    if (!part) {
        return;
    }
    const std::uint8_t was = in_use[*part];
    // The text's colour shown on the part's background, then the background under it.
    std::vector<ListEntry> foregrounds;
    // The low four bits hold the text's colour and the next three the background. With 0x1F in
    // use, colour 14 is shown as 0x10 | 0x0E = 0x1E.
    for (std::size_t colour = 0; colour < 16; ++colour) {
        foregrounds.push_back(
            {std::string(colour_name(colour)), static_cast<std::uint8_t>((was & 0x70U) | colour)});
    }
    const auto foreground =
        choose_from_list(screen.console(), screen.palette(), parts[*part].label + ": text",
                         foregrounds, was & 0x0FU);
    if (!foreground) {
        return;
    }
    std::vector<ListEntry> backgrounds;
    // The background has three bits, hence eight colours. Each is shown under the text colour just
    // chosen: text 14 on background 4 is 0x4E.
    for (std::size_t colour = 0; colour < 8; ++colour) {
        backgrounds.push_back({std::string(colour_name(colour)),
                               static_cast<std::uint8_t>(*foreground | (colour << 4U))});
    }
    const auto background =
        choose_from_list(screen.console(), screen.palette(), parts[*part].label + ": background",
                         backgrounds, (was >> 4U) & 0x07U);
    if (!background) {
        return;
    }
    // The top bit belongs to neither choice and is carried over: 0x9F with text 14 and background
    // 4 becomes 0x80 | 0x40 | 0x0E = 0xCE.
    const auto attribute =
        static_cast<std::uint8_t>((was & 0x80U) | (*background << 4U) | *foreground);
    // The user's own set starts from the set in use.
    Settings changed = screen.settings();
    // The whole set in use is copied before the one part is changed. Otherwise switching to the
    // own set would also change the look of the parts the user did not touch.
    changed.own_attributes = in_use;
    changed.colour_set = ColourSet::own;
    // The key is built from the element's settings name, not from the label in the list. The cast
    // relies on the labels standing in the order of ScreenElement.
    const std::string key =
        "own_colour." + std::string(screen_element_name(static_cast<ScreenElement>(*part)));
    if (auto problem = refusal(changed, {{key, attribute_text(attribute)}})) {
        screen.tell(*problem);
        return;
    }
    screen.use_settings(changed);
}

// Asks for the printer and then the pitch, and applies them together. Leaving the second list also
// gives up the printer chosen in the first.
void list_command::choose_printer(ListScreen& screen) {
    const std::vector<std::string> printers{"PRN", "LPT1", "LPT2"};
    std::vector<ListEntry> entries;
    for (const std::string& name : printers) {
        entries.push_back({name + " (the print spooler)", {}});
    }
    entries.push_back({"A file...", {}});
    screen.repaint();
    // A setting that is none of the three devices is a file name, and index_of then gives 3. That
    // is also the place of "A file...", so the list opens on it.
    const std::size_t current = index_of(printers, screen.settings().printer);
    const auto chosen =
        choose_from_list(screen.console(), screen.palette(), "Printer", entries, current);
    if (!chosen) {
        return;
    }
    std::optional<std::string> printer;
    if (*chosen < printers.size()) {
        printer = printers[*chosen];
    } else {
        screen.repaint();
        // A file already set is offered for editing, but a device name is not offered as a file
        // name.
        const std::string shown = current < printers.size() ? "" : screen.settings().printer;
        printer = ask_answer(screen.console(), screen.palette(), screen.message_row(),
                             "Print to the file:", shown, setting_capacity, screen.field_state());
        if (!printer) {
            return;
        }
    }
    std::vector<ListEntry> pitches;
    for (const std::string& pitch : pitch_choices) {
        // The pitches are fixed strings of digits, so std::stoi cannot throw here.
        pitches.push_back({pitch + " characters to the inch, " +
                               std::to_string(line_width_at(std::stoi(pitch))) + " to the line",
                           {}});
    }
    screen.repaint();
    const auto pitch =
        choose_from_list(screen.console(), screen.palette(), "Characters to the inch", pitches,
                         index_of(pitch_choices, std::to_string(screen.settings().printer_pitch)));
    if (!pitch) {
        return;
    }
    Settings changed = screen.settings();
    // Both values go into one copy, so a refused pitch leaves the printer unchanged too.
    if (auto problem =
            refusal(changed, {{"printer", *printer}, {"printer_pitch", pitch_choices[*pitch]}})) {
        screen.tell(*problem);
        return;
    }
    screen.use_settings(changed);
}

void list_command::choose_date_format(ListScreen& screen) {
    std::vector<ListEntry> entries;
    for (const std::string& value : date_format_choices) {
        // A throwaway copy for each format lets the settings turn the text into their own form, so
        // today's date can be shown as that format writes it.
        Settings sample = screen.settings();
        set_setting(sample, "date_format", value);
        entries.push_back(
            {value + "  (" + format_date(screen.today(), sample.date_format) + ")", {}});
    }
    screen.repaint();
    const auto chosen = choose_from_list(
        screen.console(), screen.palette(), "Date format", entries,
        index_of(date_format_choices, setting_value(screen.settings(), "date_format")));
    if (!chosen) {
        return;
    }
    // Taken afresh from the screen's settings, as the samples above were for display.
    Settings changed = screen.settings();
    if (auto problem = refusal(changed, {{"date_format", date_format_choices[*chosen]}})) {
        screen.tell(*problem);
        return;
    }
    screen.use_settings(changed);
}

void list_command::choose_mouse(ListScreen& screen) {
    // In the order of yes_no_choices, because the chosen position is used as an index there.
    // Swapping the lines alone would turn the answers round.
    const std::vector<ListEntry> entries{{"Yes: the screens take the mouse", {}},
                                         {"No: the terminal keeps it for selecting text", {}}};
    screen.repaint();
    const auto chosen =
        choose_from_list(screen.console(), screen.palette(), "Mouse", entries,
                         index_of(yes_no_choices, setting_value(screen.settings(), "mouse")));
    if (!chosen) {
        return;
    }
    Settings changed = screen.settings();
    if (auto problem = refusal(changed, {{"mouse", yes_no_choices[*chosen]}})) {
        screen.tell(*problem);
        return;
    }
    screen.use_settings(changed);
}

}  // namespace tracker
