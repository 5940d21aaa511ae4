/*
 * Edits the notes of one task in a window of its own. The constructor loads margins, text and
 * deletion history; run() then paints, waits for an event, hands it on through a table of
 * commands, and saves at intervals and on closing. The editor object holds the text and counts its
 * revisions, and comparing that count with the one last stored tells whether a save is needed. A
 * conflict with another program or a failed store is remembered and settled with the user before
 * run() returns. Commands report through one message, shown in place of the key line.
 */
#include "tracker/screens/notes_window.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <span>
#include <string_view>
#include <variant>

#include "console/files/output_file.h"
#include "console/files/printer_name.h"
#include "console/files/private_temporary_file.h"
#include "console/files/whole_file.h"
#include "console/keys/command_table.h"
#include "console/modal_loop.h"
#include "tracker/notes/stored_notes.h"
#include "tracker/notes/text_import.h"
#include "tracker/reports/notes_printout.h"
#include "tracker/reports/report_output.h"
#include "tracker/screens/program_runs.h"
#include "tracker/screens/questions.h"
#include "tracker/screens/screen_writer.h"

namespace tracker {

namespace {

// The shifted function keys have scan codes in a row, so the fifth is four past the first.
constexpr std::uint8_t shift_f5 = console::scan::shift_f1 + 4;
// The name the margins are kept under in the task file, as two numbers with a blank between, such
// as "5 70". The constructor and set_margins() must agree on both name and form.
constexpr std::string_view margins_setting = "notes margins";
constexpr int narrowest = 10;  // the fewest columns between the margins
// Bounds what is read into memory, for a file read in as well as for the one the user's editor
// leaves.
constexpr std::size_t largest_file = 4 * 1024 * 1024;
// The margins and a printout's width on the screen are of an 80-column page,
// whatever the window's width.
constexpr int page_columns = 80;

// Any character the keyboard sends but a control or a code point that is no
// character (a surrogate half, past U+10FFFF).
bool typeable(char32_t character) {
    // A key that brings no character has the value 0 here and is refused as well, so a function
    // key without a command types nothing.
    return character >= 0x20 && !(character >= 0x7F && character < 0xA0) &&
           !(character >= 0xD800 && character < 0xE000) && character <= 0x10FFFF;
}

// Enhanced keyboards send 0xE0 instead of 0 as the character of the separate cursor keys, so both
// count as no character. The scan code must still match, which keeps a typed U+00E0 from being
// taken for such a key.
bool plain_key(console::Key key, std::uint8_t scan_code) {
    return key.scan_code == scan_code && (key.character == 0 || key.character == 0xE0);
}

// The window's commands: their keys, as the help shows them, and what they
// do. A key typed matches a command's character exactly, or its scan code
// when it brings no character.
using NotesCommand = console::Command<void (*)(NotesWindow&)>;

// Fills in the members this window uses; the two left empty in the middle are not read here.
constexpr NotesCommand notes_command(console::CommandKey key, std::string_view key_name,
                                     std::string_view help, void (*run)(NotesWindow&)) {
    return NotesCommand{key, key_name, {}, {}, help, run};
}

// One table serves the keys, the help and the mouse. Its order matters to the help: a command with
// empty help text shares the line of the next one that has some, as Left, Right and Up share that
// of Down, so the last command needs a help text to be listed. The key names must equal those in
// notes_key_line, or a click on the label finds no command.
constexpr std::array notes_commands = {
    notes_command({console::scan::f1, 0}, "F1", "These keys",
                  [](NotesWindow& w) { w.show_help(); }),
    notes_command({console::scan::f1 + 1, 0}, "F2", "Date and time stamp",
                  [](NotesWindow& w) { w.stamp(); }),
    notes_command({console::scan::f1 + 2, 0}, "F3", "Mark a block: start, then end",
                  [](NotesWindow& w) { w.mark(); }),
    notes_command({console::scan::f1 + 3, 0}, "F4", "Block: copy, move, delete, write to a file",
                  [](NotesWindow& w) { w.block_menu(); }),
    notes_command({console::scan::f1 + 4, 0}, "F5", "Find", [](NotesWindow& w) { w.find(); }),
    notes_command({shift_f5, 0}, "Shift+F5", "Find the same again",
                  [](NotesWindow& w) { w.find_again(); }),
    notes_command({console::scan::f1 + 5, 0}, "F6", "Replace, one at a time or all",
                  [](NotesWindow& w) { w.replace(); }),
    notes_command({console::scan::f1 + 6, 0}, "F7", "Read a text file in at the cursor",
                  [](NotesWindow& w) { w.read_file(); }),
    notes_command({console::scan::f1 + 7, 0}, "F8", "Print the notes alone or with the task",
                  [](NotesWindow& w) { w.print(); }),
    notes_command({console::scan::f1 + 8, 0}, "F9", "Undo the last deletion (ten are kept)",
                  [](NotesWindow& w) { w.undo(); }),
    notes_command({console::scan::f10, 0}, "F10", "Margins",
                  [](NotesWindow& w) { w.set_margins(); }),
    notes_command({console::scan::e, 0}, "Alt-E", "Edit the notes in your own editor ($VISUAL)",
                  [](NotesWindow& w) { w.use_own_editor(); }),
    notes_command({console::scan::insert, 0}, "Ins", "Insert or overtype",
                  [](NotesWindow& w) { w.editor().toggle_insert(); }),
    notes_command({console::scan::del, 0}, "Del", "Delete the character at the cursor",
                  [](NotesWindow& w) { w.editor().delete_forward(); }),
    notes_command({0, console::character::backspace}, "Backspace", "Delete the character before it",
                  [](NotesWindow& w) { w.editor().delete_backward(); }),
    notes_command({console::scan::left, 0}, "Left", "",
                  [](NotesWindow& w) { w.editor().move_left(); }),
    notes_command({console::scan::right, 0}, "Right", "",
                  [](NotesWindow& w) { w.editor().move_right(); }),
    notes_command({console::scan::up, 0}, "Up", "", [](NotesWindow& w) { w.editor().move_up(); }),
    notes_command({console::scan::down, 0}, "Down", "Move the cursor",
                  [](NotesWindow& w) { w.editor().move_down(); }),
    notes_command({console::scan::home, 0}, "Home", "",
                  [](NotesWindow& w) { w.editor().move_home(); }),
    notes_command({console::scan::end, 0}, "End", "Start or end of the line",
                  [](NotesWindow& w) { w.editor().move_end(); }),
    notes_command({console::scan::page_up, 0}, "PgUp", "", [](NotesWindow& w) { w.page(-1); }),
    notes_command({console::scan::page_down, 0}, "PgDn", "A screen up or down",
                  [](NotesWindow& w) { w.page(1); }),
    notes_command({0, console::character::escape}, "Esc", "Close the notes (they are kept)",
                  [](NotesWindow& w) { w.close(); }),
};

// The keys used most; F1 tells the rest (the stamp, reading a file in).
constexpr std::array<console::KeyLabel, 8> notes_key_line = {
    console::KeyLabel{"F1", "Help"},    console::KeyLabel{"F3", "Mark"},
    console::KeyLabel{"F4", "Block"},   console::KeyLabel{"F5", "Find"},
    console::KeyLabel{"F6", "Replace"}, console::KeyLabel{"F8", "Print"},
    console::KeyLabel{"F9", "Undo"},    console::KeyLabel{"Alt-E", "Editor"},
};

// A command with a character is matched by that alone, whatever scan code comes with it: Backspace
// and Esc. The others go by scan code through plain_key(). The first match wins, and null lets
// act_on() treat the key as text.
const NotesCommand* notes_command_for(console::Key key) {
    for (const NotesCommand& command : notes_commands) {
        const bool matches = command.key.character != 0 ? key.character == command.key.character
                                                        : plain_key(key, command.key.scan_code);
        if (matches) {
            return &command;
        }
    }
    return nullptr;
}

// The command of the key line's label a press of the mouse lands on.
const NotesCommand* notes_command_at(int column) {
    const console::KeyLabel* label = console::key_label_at(notes_key_line, column);
    for (const NotesCommand& command : notes_commands) {
        if (label != nullptr && command.key_name == label->key_name) {
            return &command;
        }
    }
    return nullptr;
}

// The clock used when the caller passes none.
std::time_t real_clock() {
    return std::time(nullptr);
}

// Takes the text only if it is a number from end to end: "", "12x", " 12" and a value too large
// for an int give nothing. A minus sign is accepted, so callers check the range themselves.
std::optional<int> number_in(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

NotesWindow::NotesWindow(console::Console& console, TaskStore& store, Task task,
                         const Settings& settings, Palette palette, Clock clock)
    : console_(console),
      store_(store),
      task_(std::move(task)),
      format_(settings.date_format),
      printer_(settings.printer),
      printer_pitch_(settings.printer_pitch),
      palette_(palette),
      clock_(clock != nullptr ? clock : real_clock),
      editor_("", {}, right_margin_ - left_margin_ + 1) {
    // Margins that are missing, malformed or out of range leave the defaults in place. "5 70"
    // gives a text 66 columns wide, both margin columns included.
    if (const auto margins = store_.setting(std::string(margins_setting))) {
        const std::string_view text = *margins;
        // Without a blank the left part is the whole text and the right number is missing, so the
        // setting is passed over.
        const auto blank = text.find(' ');
        const auto left = number_in(text.substr(0, blank));
        const auto right =
            blank == std::string_view::npos ? std::nullopt : number_in(text.substr(blank + 1));
        if (left && right && *left >= 0 && *right <= page_columns - 2 &&
            *right - *left + 1 >= narrowest) {
            left_margin_ = *left;
            right_margin_ = *right;
        }
    }
    LoadedNotes loaded = load_notes(store_, task_.id);
    // The editor is built again now that the width is settled, as its lines are wrapped to it.
    editor_ = NotesEditor(loaded.text, std::move(loaded.history), right_margin_ - left_margin_ + 1);
    // The text just loaded counts as stored, so opening and closing the notes without an edit
    // writes nothing.
    saved_revision_ = editor_.revision();
    saved_at_ = std::chrono::steady_clock::now();
}

Task NotesWindow::run() {
    // It fills the window, laid out again for a new size. Its own loop, not
    // run_modal: it wakes every few seconds to save.
    const console::OpenWindow window(console_, [this] {
        // Scrolling comes first: draw() takes the top line from the cursor's line without a sign,
        // which needs the cursor to be on the screen.
        scroll_to_cursor();
        draw();
    });
    while (!closing_) {
        window.paint();
        // When the interval passes without input the event fits none of the branches below, and
        // the turn goes straight to the check for saving.
        const console::Event event = console_.read_event_within(autosave_interval);
        if (event.is_key()) {
            // Cleared before the command runs, so a message stays until the next key and the
            // command can leave a new one.
            message_.clear();
            act_on(event.key);
        } else if (event.kind == console::Event::Kind::resize) {
            console_.repaint_windows();
        } else if (event.kind == console::Event::Kind::mouse) {
            act_on_mouse(event.mouse);
        }
        // Checked after each event too, not just after a quiet interval, so steady typing does not
        // put the save off.
        if (std::chrono::steady_clock::now() - saved_at_ >= autosave_interval) {
            save_if_changed();
        }
    }
    save_if_changed();
    // Once the input has ended nobody can answer, so the questions are skipped.
    if (conflict_ && !console_.input_ended()) {
        if (ask_yes_no(console_, palette_, key_line_row(),
                       "Another program changed this task. Keep your notes over its?", false)) {
            // The other program's version becomes the one to save against, so the next save is no
            // longer refused for its change and the notes kept here go over it. If the task is
            // gone there is nothing to save to, and the conflict stands.
            if (const auto current = store_.task(task_.id)) {
                task_ = *current;
                conflict_ = false;
                save();
            }
        } else if (ask_yes_no(console_, palette_, key_line_row(),
                              "Its notes stay. Write yours to a file?", false)) {
            write_notes_to_file();
        }
    }
    settle_unstored();
    return task_;
}

// Notes the task file did not take (a full disk) are not lost by closing:
// the user tries again, writes them to a file, or throws them away.
void NotesWindow::settle_unstored() {
    // Runs only for a failed store; a conflict has been dealt with by run(). A successful retry
    // ends the loop because save() clears the failure first, while another failure sets it again
    // and brings the question back.
    while (!conflict_ && unstored() && !store_failure_.empty() && !console_.input_ended()) {
        draw();
        const auto choice =
            ask_letter(console_, palette_, key_line_row(),
                       "Notes not stored. R try again, W write to a file, T throw away", "RWT");
        if (choice == 'R') {
            save();
        } else if (choice == 'W') {
            // Giving up the file name comes back to the three choices instead of closing, so the
            // notes are not dropped by an Esc.
            if (write_notes_to_file()) {
                return;
            }
        } else if (choice == 'T' && ask_yes_no(console_, palette_, key_line_row(),
                                               "Throw your notes away?", false)) {
            return;
        }
    }
}

// Asks for a file until the notes are written to one; false when the user
// gives up (Esc).
bool NotesWindow::write_notes_to_file() {
    for (;;) {
        draw();
        const auto name = ask("Write the notes to the file:", "");
        if (!name) {
            return false;
        }
        // An empty name is neither a file nor a refusal, so the question is put again.
        if (name->empty()) {
            continue;
        }
        // Mode 0600 lets only the file's owner read and write it.
        const auto failed = console::write_output(*name, notes_text(), 0600);
        if (!failed) {
            return true;
        }
        message_ = "Not written: " + *failed;
    }
}

// Commands come before text, so a key in the table is never typed into the notes. Enter and Tab
// are control characters that typeable() refuses, hence their own branches.
void NotesWindow::act_on(console::Key key) {
    if (const NotesCommand* command = notes_command_for(key)) {
        command->run(*this);
        return;
    }
    if (key.character == console::character::enter) {
        tell(editor_.hard_return());
    } else if (key.character == '\t') {
        // Tab becomes blanks up to the next multiple of eight: from column 10 it inserts 8 - 2 = 6
        // and reaches 16, and from column 8 it inserts a full eight.
        const std::size_t column = editor_.text().column_of(editor_.cursor());
        tell(editor_.insert_text(std::string(8 - column % 8, ' ')));
    } else if (typeable(key.character)) {
        tell(editor_.type(key.character));
    }
}

// A click on a label of the key line runs that key's command; the key line
// shows a message instead while there is one.
void NotesWindow::act_on_mouse(const console::Mouse& mouse) {
    if (mouse.action != console::Mouse::Action::press ||
        mouse.button != console::Mouse::Button::left || mouse.row != key_line_row() ||
        !key_line_shown()) {
        return;
    }
    if (const NotesCommand* command = notes_command_at(mouse.column)) {
        message_.clear();
        command->run(*this);
    }
}

// Replaces whatever message stood before, also with an empty one. read_file() counts on this when
// it tests for an empty message after an insertion.
void NotesWindow::tell(Outcome outcome) {
    message_ = outcome_message(outcome);
}

// Moves one line less than a screen, so a line of the old view stays in sight: 21 lines with 22
// rows. The top line moves by the same amount, which keeps the cursor at about its place on the
// screen.
void NotesWindow::page(int direction) {
    editor_.move_lines(direction * (text_rows() - 1));
    const auto rows = static_cast<std::size_t>(text_rows() - 1);
    // Upwards it stops at 0, as the unsigned line number would wrap. Downwards it may pass the
    // end, and scroll_to_cursor() brings it back before the next drawing.
    top_line_ = direction < 0 ? (top_line_ > rows ? top_line_ - rows : 0) : top_line_ + rows;
}

void NotesWindow::scroll_to_cursor() {
    const NotesText& text = editor_.text();
    const std::size_t line = text.line_of(editor_.cursor());
    const auto rows = static_cast<std::size_t>(text_rows());
    // Keeps the last screen full after a deletion or a page down: 30 lines on 20 rows allow a top
    // line of 10 at most, and a text shorter than the screen starts at 0.
    top_line_ = std::min(top_line_, text.line_count() > rows ? text.line_count() - rows : 0);
    if (line < top_line_) {
        top_line_ = line;
    } else if (line >= top_line_ + rows) {
        top_line_ = line - rows + 1;
    }
}

void NotesWindow::draw() {
    draw_top_row();
    const NotesText& text = editor_.text();
    const auto block = editor_.block();
    for (int row = 0; row < text_rows(); ++row) {
        const std::size_t line = top_line_ + static_cast<std::size_t>(row);
        const int screen_row = first_text_row + row;
        clear_row(console_, screen_row, palette_.notes);
        if (line >= text.line_count()) {
            continue;
        }
        // A character at a time, each in its columns, so that a block shows
        // whole characters.
        const std::string shown = text.line_text(line);
        // Offsets within the line plus this start give offsets in the whole text, which is what
        // the block's bounds are measured in. The block's end is the first position past it.
        const std::size_t start = text.line_start(line);
        int column = left_margin_;
        for (std::size_t at = 0; at < shown.size();) {
            const NotesText::Character character = text.character_at(start + at);
            const bool marked = block && start + at >= block->begin && start + at < block->end;
            console_.set_cursor(screen_row, column);
            // put_text() returns the columns it used, which may differ from the character's bytes,
            // so column and offset advance separately. The last argument is the room left up to
            // the window's edge.
            column += console_.put_text(std::string_view(shown).substr(at, character.length),
                                        marked ? palette_.notes_block : palette_.notes,
                                        console_.columns() - column);
            at += character.length;
        }
    }
    draw_key_line();
    const std::size_t line = text.line_of(editor_.cursor());
    // Behind a full line, or in a narrow window, the cursor could fall outside the screen, so it
    // is held at the last column.
    const int column = std::min(left_margin_ + static_cast<int>(text.column_of(editor_.cursor())),
                                console_.columns() - 1);
    console_.set_cursor(first_text_row + static_cast<int>(line - top_line_), column);
}

void NotesWindow::draw_top_row() {
    clear_row(console_, 0, palette_.top_row);
    write_text(console_, 0, 1, "Notes: " + task_.text.substr(0, 40), palette_.top_row);
    const NotesText& text = editor_.text();
    // Lines and columns are counted from zero inside and shown from one.
    const std::size_t line = text.line_of(editor_.cursor());
    const std::string where = "Ln " + std::to_string(line + 1) + " Col " +
                              std::to_string(text.column_of(editor_.cursor()) + 1) + "  " +
                              (editor_.insert_mode() ? "Ins" : "Ovr") + "  " +
                              std::to_string(text.code_points()) + "/65536";
    // Set against the right edge with one blank after it: 30 characters in 80 columns start at 49
    // and end at 78.
    write_text(console_, 0, console_.columns() - 1 - static_cast<int>(where.size()), where,
               palette_.top_row);
}

// A message comes first, and a store failure shows again once the next key has cleared it. An
// empty result means that the key line itself is drawn.
std::string NotesWindow::key_line_message() const {
    // Until the notes are stored, the key line says they are not.
    return !message_.empty()                       ? message_
           : !store_failure_.empty() && unstored() ? "Not stored yet: " + store_failure_
                                                   : std::string();
}

void NotesWindow::draw_key_line() {
    const std::string shown = key_line_message();
    if (!shown.empty()) {
        clear_row(console_, key_line_row(), palette_.message);
        write_text(console_, key_line_row(), 1,
                   fitted(shown, static_cast<std::size_t>(console_.columns() - 2)),
                   palette_.message);
        return;
    }
    clear_row(console_, key_line_row(), palette_.key_line);
    int column = 0;
    // notes_command_at() looks a click up in these same labels, so the spacing used here, one
    // blank after each name and each label, has to agree with the columns key_label_at() reckons
    // with.
    for (const console::KeyLabel& label : notes_key_line) {
        write_text(console_, key_line_row(), column, label.key_name, palette_.key_name);
        column += static_cast<int>(label.key_name.size()) + 1;
        write_text(console_, key_line_row(), column, label.label, palette_.key_line);
        column += static_cast<int>(label.label.size()) + 1;
    }
}

// During a conflict nothing is saved, as run() leaves that decision to the user at closing. The
// time is set even when there was nothing to save or the store failed, so the next try comes an
// interval later and not at every key.
void NotesWindow::save_if_changed() {
    if (editor_.revision() != saved_revision_ && !conflict_) {
        save();
    }
    saved_at_ = std::chrono::steady_clock::now();
}

// Three ends are possible. Stored: the revision is noted as saved. Refused because the task
// changed elsewhere: the conflict is marked, which stops further timed saves. A StoreError: the
// failure is kept and the revision is not noted, so the next interval tries again.
void NotesWindow::save() {
    try {
        store_failure_.clear();
        if (save_notes(store_, task_, editor_.text().text(), editor_.history()) ==
            ChangeOutcome::stored) {
            saved_revision_ = editor_.revision();
        } else {
            conflict_ = true;
            message_ =
                "Another program changed this task: your notes are kept here until you close";
        }
    } catch (const StoreError& error) {
        store_failure_ = error.what();
        message_ = std::string("Not saved: ") + error.what();
    }
}

std::optional<std::string> NotesWindow::ask(std::string_view prompt, std::string_view initial) {
    // The field gets what the row has left beside the prompt and three more columns: 80 - 3 - 5 =
    // 72 for "Find:".
    const int capacity = console_.columns() - 3 - static_cast<int>(prompt.size());
    return ask_answer(console_, palette_, key_line_row(), prompt, initial, capacity,
                      prompt_fields_);
}

console::Key NotesWindow::key_for(std::string_view question) {
    const int row = key_line_row();
    // The answer if the loop ends without a key, as when the input ends: callers then see Esc and
    // give up.
    console::Key key = console::escape_key;
    console::run_modal_on_keys(
        console_,
        [&] {
            clear_row(console_, row, palette_.message);
            write_text(console_, row, 1, question, palette_.message);
        },
        [&](console::Key typed) {
            key = typed;
            return console::Modal::close;
        },
        console::Box{row, 0, row, console_.columns() - 1});
    return key;
}

bool NotesWindow::ask_capitals() {
    // Enter keeps the answer given last time.
    return ask_yes_no_or(console_, palette_, key_line_row(), "Capitals must match?",
                         last_match_case_);
}

// Names of commands without help text pile up in `pending` until one with a text closes the line.
// The names are padded to 20 columns, or by two blanks if they are longer: "F1" is filled up to
// 20, while "Left, Right, Up, Down" has 21 characters and gets 23.
void NotesWindow::show_help() {
    std::vector<std::string> lines;
    std::string pending;
    for (const NotesCommand& command : notes_commands) {
        pending += pending.empty() ? "" : ", ";
        pending += command.key_name;
        if (!command.help.empty()) {
            pending.resize(std::max<std::size_t>(pending.size() + 2, 20), ' ');
            lines.push_back(pending + std::string(command.help));
            pending.clear();
        }
    }
    lines.push_back("Enter ends a paragraph; text wraps at the margins.");
    show_lines(console_, palette_, "Notes keys", lines);
}

void NotesWindow::stamp() {
    const std::time_t now = clock_();
    std::tm local{};
    localtime_r(&now, &local);
    // The C library counts years from 1900 and months from 0, so 86 and 2 stand for March 1986.
    const Date day{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    // "%H:%M" needs five characters and the closing zero, which fit in eight.
    std::array<char, 8> time{};
    std::strftime(time.data(), time.size(), "%H:%M", &local);
    tell(editor_.insert_text(format_date(day, format_) + " " + time.data() + " "));
}

void NotesWindow::mark() {
    editor_.mark();
    // The first press starts a block and tells how to end it; when the press ends the block,
    // marking() is false and the message goes away.
    message_ = editor_.marking() ? "Move to the block's end and press F3 again" : "";
}

void NotesWindow::block_menu() {
    // A block whose end has not been set yet is refused like a missing one.
    if (!editor_.block() || editor_.marking()) {
        tell(Outcome::no_block);
        return;
    }
    for (;;) {
        const console::Key key =
            key_for("Block: C copy here, M move here, D delete, W write to a file, U unmark, Esc");
        // Setting this bit turns an ASCII capital into its small letter, so C and c are the same
        // answer. It also changes Esc, 0x1B, into 0x3B, which is why the default branch tests the
        // key as it came.
        switch (key.character | 0x20) {
            case 'c':
                tell(editor_.copy_block());
                return;
            case 'm':
                tell(editor_.move_block());
                return;
            case 'd':
                tell(editor_.delete_block());
                return;
            case 'w':
                write_block();
                return;
            case 'u':
                editor_.unmark();
                return;
            default:
                // Any other key asks the question again.
                if (key.character == console::character::escape || console_.input_ended()) {
                    return;
                }
        }
    }
}

void NotesWindow::write_block() {
    const auto name = ask_file_name(console_, palette_, key_line_row(),
                                    "Write the block to the file:", last_file_, prompt_fields_);
    if (!name) {
        return;
    }
    // The file is the user's own text: private, as the notes are.
    if (const auto failed = console::write_output(*name, editor_.block_text(), 0600)) {
        message_ = "Not written: " + *failed;
        return;
    }
    message_ = "Block written to " + *name;
}

void NotesWindow::find() {
    const auto phrase = ask("Find:", last_phrase_);
    if (!phrase || phrase->empty()) {
        return;
    }
    // Kept for find_again() and offered by the next prompt of find() or replace(). An empty or
    // abandoned answer has returned above and leaves the old phrase in place.
    last_phrase_ = *phrase;
    last_match_case_ = ask_capitals();
    tell(editor_.find(last_phrase_, last_match_case_));
}

void NotesWindow::find_again() {
    // Nothing has been searched for yet, so the user is asked for a phrase.
    if (last_phrase_.empty()) {
        find();
        return;
    }
    tell(editor_.find(last_phrase_, last_match_case_));
}

void NotesWindow::replace() {
    const auto phrase = ask("Replace:", last_phrase_);
    if (!phrase || phrase->empty()) {
        return;
    }
    // Replacing with nothing is an answer too.
    const auto with = ask_text(console_, palette_, key_line_row(), "With:", "",
                               console_.columns() - 8, prompt_fields_);
    if (!with) {
        return;
    }
    // Stored only after both texts are given, so Esc at the second prompt leaves the remembered
    // phrase alone.
    last_phrase_ = *phrase;
    last_match_case_ = ask_capitals();
    if (ask_yes_no(console_, palette_, key_line_row(), "Replace all at once?", false)) {
        std::size_t replaced = 0;
        const Outcome outcome = editor_.replace_all(*phrase, *with, last_match_case_, 0, replaced);
        // The count below replaces this message when all went well; any other outcome keeps its
        // own text.
        tell(outcome);
        if (outcome == Outcome::done) {
            message_ = std::to_string(replaced) + " replaced";
        }
        return;
    }
    replace_one_at_a_time(*phrase, *with, last_match_case_);
}

// Visits the matches from the cursor on, round the end of the text and back to where it began.
// With matches at 10, 50 and 90 and the cursor at 40, and none replaced, it stops at 50 and 90,
// then at 10, which is before 90 and so marks the wrap; the next, 50, is past 40 again and ends
// the search.
void NotesWindow::replace_one_at_a_time(const std::string& phrase, const std::string& with,
                                        bool match_case) {
    std::size_t replaced = 0;
    const std::size_t start = editor_.cursor();
    bool wrapped = false;
    for (;;) {
        const std::size_t before = editor_.cursor();
        if (editor_.find(phrase, match_case) != Outcome::done) {
            break;
        }
        // Once the search came round past where it began, every one was seen.
        wrapped = wrapped || editor_.cursor() < before;
        if (wrapped && editor_.cursor() >= start) {
            break;
        }
        // The loop of run() does not paint while this one is going, so the match must be scrolled
        // to and drawn here before the question.
        scroll_to_cursor();
        draw();
        const console::Key key = key_for("Replace this one? Y yes, N no, A all the rest, Esc");
        const auto answer = static_cast<int>(key.character | 0x20);
        if (answer == 'y') {
            // Notes without room for the replacement end the search; the ones replaced before stay
            // replaced.
            if (editor_.replace_found(with) != Outcome::done) {
                tell(Outcome::full);
                return;
            }
            ++replaced;
        } else if (answer == 'a') {
            std::size_t rest = 0;
            if (editor_.replace_all(phrase, with, match_case, editor_.cursor(), rest) ==
                Outcome::full) {
                tell(Outcome::full);
                return;
            }
            replaced += rest;
            break;
        } else if (answer != 'n') {
            // Esc and any key but the three letters stop here, and the count so far is still told.
            break;
        }
    }
    message_ = std::to_string(replaced) + " replaced";
}

void NotesWindow::read_file() {
    const auto name = ask_file_name(console_, palette_, key_line_row(),
                                    "Read in the file:", last_file_, prompt_fields_);
    if (!name) {
        return;
    }
    // Reading stops at the size limit, and a file that is not read leaves the notes untouched.
    const console::FileContents contents = console::read_whole_file(*name, largest_file);
    const std::string& shown = *name;
    if (contents.status != console::FileContents::Status::read) {
        message_ = contents.status == console::FileContents::Status::missing
                       ? "No such file: " + shown
                       : "Cannot read " + shown + ": " + contents.reason;
        return;
    }
    bool code_page_437 = false;
    const auto notes = file_as_notes(contents.bytes, code_page_437);
    // A refused file is refused whole: its line and reason are told before anything is inserted.
    if (const auto* refusal = std::get_if<ImportRefusal>(&notes)) {
        message_ = "Not read: " + *name + " line " + std::to_string(refusal->line) + " holds " +
                   refusal->reason;
        return;
    }
    tell(editor_.insert_text(std::get<std::string>(notes)));
    // A message here means that the insertion had something to report, and the note on the code
    // page must not cover it.
    if (message_.empty() && code_page_437) {
        message_ = *name + " is not UTF-8: read as code page 437";
    }
}

void NotesWindow::print() {
    bool with_task = false;
    // Only N, T or Esc gets out; other keys repeat the question.
    for (;;) {
        const console::Key key =
            key_for("Print: N the notes alone, T the task with its notes, Esc");
        if (key.character == console::character::escape || console_.input_ended()) {
            return;
        }
        if ((key.character | 0x20) == 'n' || (key.character | 0x20) == 't') {
            with_task = (key.character | 0x20) == 't';
            break;
        }
    }
    const auto target = ask("Print to (PRN, LPT1, LPT2 or a file):", printer_);
    if (!target || target->empty()) {
        return;
    }
    const std::time_t now = clock_();
    std::tm local{};
    localtime_r(&now, &local);
    const Date today{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    const std::string name = *target;
    // The name decides the route: a printer name is printed, with lines as wide as the pitch
    // allows, and anything else is a file to save with lines of 80 columns.
    const bool printer = console::is_printer_name(name.c_str());
    const PageHeading heading{store_.path().filename().string(), today, format_,
                              printer ? line_width_at(printer_pitch_) : std::size_t{page_columns}};
    const std::string pages =
        notes_printout(task_, notes_text(), right_margin_ - left_margin_ + 1, with_task, heading);
    const auto failure = printer ? print_report(pages, printer_pitch_, console_.cancel_watch())
                                 : save_report(name, pages);
    if (failure) {
        message_ = "Not printed: " + *failure;
        return;
    }
    message_ = "Printed to " + *target;
}

void NotesWindow::undo() {
    tell(editor_.undo_deletion());
}

// The notes go to the user's editor as a UTF-8 file with a line end after
// the last line, as editors write them; that one line end is taken off again.
// An edit that cannot be taken stays in the file, for another go at it.
void NotesWindow::use_own_editor() {
    // Stores the edits made so far before another program takes over the screen.
    save_if_changed();
    // This object lives until the function returns, so each further go at the edit opens the same
    // file with the user's last attempt in it.
    const console::PrivateTemporaryFile file("taskwright-notes-", ".txt", notes_text() + "\n");
    if (!file.failure().empty()) {
        message_ = "No file for the editor: " + file.failure();
        return;
    }
    const auto run = editor_run(std::getenv("VISUAL"), std::getenv("EDITOR"), file.path());
    if (const auto* refusal = std::get_if<std::string>(&run)) {
        message_ = *refusal;
        return;
    }
    for (;;) {
        const console::ProgramEnd end = console_.run_program(std::get<console::ProgramRun>(run));
        // Only a normal exit with status 0 counts as a finished edit; after any other end the file
        // is not even read.
        if (end != console::ProgramEnd{console::ProgramEnd::Kind::exited, 0}) {
            message_ = "The editor " + console::describe(end) + "; the notes are unchanged";
            return;
        }
        // A returned reason is a fault the user can mend in the editor. Nothing returned means
        // that it is settled, and take_back() has left the message.
        const auto refusal = take_back(file.path());
        if (!refusal) {
            return;
        }
        if (console_.input_ended() ||
            !ask_yes_no(console_, palette_, key_line_row(), *refusal + ". Edit again?", false)) {
            message_ = *refusal + "; the notes are unchanged";
            return;
        }
    }
}

std::optional<std::string> NotesWindow::take_back(const std::string& path) {
    const console::FileContents contents = console::read_whole_file(path, largest_file);
    if (contents.status != console::FileContents::Status::read) {
        // Editing again would not help here, so the message is set and no reason is returned,
        // which ends the loop of the caller.
        message_ = contents.status == console::FileContents::Status::missing
                       ? "The editor left no file; the notes are unchanged"
                       : "Cannot read the editor's file: " + contents.reason;
        return std::nullopt;
    }
    auto notes = text_as_notes(contents.bytes);
    if (const auto* refusal = std::get_if<ImportRefusal>(&notes)) {
        return "Not taken: line " + std::to_string(refusal->line) + " holds " + refusal->reason;
    }
    std::string& text = std::get<std::string>(notes);
    // Takes off just the one line end that was added for the editor: "a\n\n" becomes "a\n", so an
    // empty last line of the user's own survives.
    if (text.ends_with('\n')) {
        text.pop_back();
    }
    // Checked before the editor gets the text, so notes that are too long change nothing.
    if (const auto line = line_past_limit(text)) {
        return "Not taken: at line " + std::to_string(*line) + " the notes pass 65,536 characters";
    }
    // Equal text is left alone, so an edit without changes makes no new revision and no save.
    if (text != notes_text()) {
        editor_.replace_text(text);
        save_if_changed();
    }
    // A save just made may have told of a conflict or a failure, which must stay in view.
    if (message_.empty()) {
        message_ = "The notes as your editor left them";
    }
    return std::nullopt;
}

std::string NotesWindow::notes_text() const {
    return editor_.text().text();
}

// Both numbers are asked for before either is used, so Esc at the second prompt leaves both
// margins as they were.
void NotesWindow::set_margins() {
    const auto left = ask("Left margin (column):", std::to_string(left_margin_));
    if (!left) {
        return;
    }
    const auto right = ask("Right margin (column):", std::to_string(right_margin_));
    if (!right) {
        return;
    }
    const auto l = number_in(*left);
    const auto r = number_in(*right);
    const int widest = page_columns - 2;
    // Both margin columns belong to the text: 5 and 14 give 14 - 5 + 1 = 10 columns and pass, 5
    // and 13 give 9 and are refused. The right margin may be 78 at most.
    if (!l || !r || *l < 0 || *r > widest || *r - *l + 1 < narrowest) {
        message_ = "Margins run from column 0 to " + std::to_string(widest) + ", at least " +
                   std::to_string(narrowest) + " columns apart";
        return;
    }
    left_margin_ = *l;
    right_margin_ = *r;
    // The editor must learn the new width along with the margins, since draw() takes the lines as
    // the editor wrapped them and merely shifts them by the left margin.
    editor_.set_width(right_margin_ - left_margin_ + 1);
    store_.set_setting(std::string(margins_setting),
                       std::to_string(left_margin_) + " " + std::to_string(right_margin_));
}

}  // namespace tracker
