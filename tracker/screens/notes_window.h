#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/forms/text_field.h"
#include "tracker/dates/date.h"
#include "tracker/notes/notes_editor.h"
#include "tracker/screens/palette.h"
#include "tracker/settings/settings.h"
#include "tracker/store/task_store.h"

namespace tracker {

// The notes of one task in a window that fills the screen: the top row names
// the task and tells the line, the column, the mode and the size; the key
// line is at the bottom. The notes are written to the task file when the
// window closes, and every few seconds while it is open, so that a crash
// loses at most those seconds.
class NotesWindow {
public:
    static constexpr int first_text_row = 1;
    static constexpr std::chrono::seconds autosave_interval{3};

    // The time a stamp shows; the real clock unless a test fixes it.
    using Clock = std::time_t (*)();

    // Stamps and printouts follow `settings`: the date format, the printer
    // and its pitch.
    NotesWindow(console::Console& console, TaskStore& store, Task task, const Settings& settings,
                Palette palette, Clock clock);

    // Runs until Esc; the task as stored afterwards.
    Task run();

    // The commands, as the key table calls them.
    void show_help();
    void stamp();
    void mark();
    void block_menu();
    void find();
    void find_again();
    void replace();
    void read_file();
    void print();
    void undo();
    void use_own_editor();
    void set_margins();
    void close() { closing_ = true; }
    NotesEditor& editor() { return editor_; }
    void page(int direction);

private:
    // The text fills the window between the top row and the key line.
    int text_rows() const { return console_.rows() - 2; }
    int key_line_row() const { return console_.rows() - 1; }
    void act_on(console::Key key);
    void act_on_mouse(const console::Mouse& mouse);
    // What the key line shows in place of the keys; empty when it shows them.
    std::string key_line_message() const;
    bool key_line_shown() const { return key_line_message().empty(); }
    void draw();
    void draw_top_row();
    void draw_key_line();
    void scroll_to_cursor();
    void tell(Outcome outcome);
    void save_if_changed();
    void save();
    bool unstored() const { return editor_.revision() != saved_revision_; }
    void settle_unstored();
    bool write_notes_to_file();
    std::optional<std::string> ask(std::string_view prompt, std::string_view initial);
    bool ask_capitals();
    // The key pressed for a question on the key line.
    console::Key key_for(std::string_view question);
    void write_block();
    // The edit in the file at `path` taken into the notes; why not, when it
    // cannot be.
    std::optional<std::string> take_back(const std::string& path);
    std::string notes_text() const;  // UTF-8, as stored
    void replace_one_at_a_time(const std::string& phrase, const std::string& with, bool match_case);

    console::Console& console_;
    TaskStore& store_;
    Task task_;
    DateFormat format_;
    std::string printer_;
    int printer_pitch_;
    Palette palette_;
    Clock clock_;
    int left_margin_ = 1;
    int right_margin_ = 76;
    NotesEditor editor_;
    std::uint64_t saved_revision_ = 0;
    std::chrono::steady_clock::time_point saved_at_;
    bool conflict_ = false;
    std::string store_failure_;  // why the last save failed; empty once stored
    std::size_t top_line_ = 0;
    std::string message_;
    std::string last_phrase_;
    std::string last_file_;  // the name a file prompt was answered with last
    bool last_match_case_ = false;
    console::FieldState prompt_fields_;
    bool closing_ = false;
};

}  // namespace tracker
