// The Settings menu: each entry asks for one setting's value, which the
// settings take as a line of their file would; a change is kept in the file
// at once and shown on the whole screen.

#include <filesystem>

#include "list_screen.h"
#include "questions.h"
#include "settings/settings_file.h"
#include "settings/settings_text.h"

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

std::vector<std::string> element_choices() {
    std::vector<std::string> names;
    for (std::size_t index = 0; index < screen_element_count; ++index) {
        names.emplace_back(screen_element_name(static_cast<ScreenElement>(index)));
    }
    return names;
}

}  // namespace

std::optional<std::string> ListScreen::ask_setting(std::string_view prompt, std::string_view key,
                                                   const std::vector<std::string>& choices) {
    draw();
    const auto typed =
        ask_text(console_, palette_, message_row(), prompt, setting_value(settings_, key),
                 setting_capacity, insert_mode_, choices);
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
    const auto value = ask_setting("Colours:", "colours", colour_set_choices);
    if (!value) {
        return;
    }
    Settings changed = settings_;
    if (auto problem = refusal(changed, {{"colours", *value}})) {
        message_ = *problem;
        return;
    }
    use_settings(changed);
}

void ListScreen::choose_own_colour() {
    draw();
    const auto element = ask_text(console_, palette_, message_row(), "Colour of the part:", "",
                                  setting_capacity, insert_mode_, element_choices());
    if (!element || element->empty()) {
        return;
    }
    const std::string key = "own_colour." + *element;
    const auto value = ask_setting("Colour (such as yellow on blue):", key);
    if (!value) {
        return;
    }
    // The user's own set starts from the set in use.
    Settings changed = settings_;
    changed.own_attributes = attributes_in_use(settings_);
    changed.colour_set = ColourSet::own;
    if (auto problem = refusal(changed, {{key, *value}})) {
        message_ = *problem;
        return;
    }
    use_settings(changed);
}

void ListScreen::choose_printer() {
    const auto printer = ask_setting("Printer (LPT1, PRN or a file):", "printer");
    if (!printer) {
        return;
    }
    const auto pitch = ask_setting("Characters to the inch:", "printer_pitch", pitch_choices);
    if (!pitch) {
        return;
    }
    Settings changed = settings_;
    if (auto problem = refusal(changed, {{"printer", *printer}, {"printer_pitch", *pitch}})) {
        message_ = *problem;
        return;
    }
    use_settings(changed);
}

void ListScreen::choose_date_format() {
    const auto value = ask_setting("Date format:", "date_format", date_format_choices);
    if (!value) {
        return;
    }
    Settings changed = settings_;
    if (auto problem = refusal(changed, {{"date_format", *value}})) {
        message_ = *problem;
        return;
    }
    use_settings(changed);
}

void ListScreen::choose_mouse() {
    const auto value = ask_setting("Use the mouse (yes or no):", "mouse", yes_no_choices);
    if (!value) {
        return;
    }
    Settings changed = settings_;
    if (auto problem = refusal(changed, {{"mouse", *value}})) {
        message_ = *problem;
        return;
    }
    use_settings(changed);
}

}  // namespace tracker
