#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace console {

// One cell of the screen: a Unicode character, the zero-width characters
// that follow it (combining accents), and its PC text attribute. A
// character two cells wide stands in the left cell; the right one holds
// `wide_tail`.
struct Cell {
    static constexpr char32_t wide_tail = 0xFFFFFFFF;  // no character: the right half of one
    static constexpr std::size_t max_marks = 2;

    char32_t character = U' ';
    std::uint8_t attribute = 0x07;
    std::array<std::uint8_t, 3> unused{};     // kept zero: cells compare as bytes, padding and all
    std::array<char32_t, max_marks> marks{};  // zero-width characters after it, 0 past the last

    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Position {
    int row = 0;
    int column = 0;

    friend bool operator==(const Position&, const Position&) = default;
};

// One scroll of a window, as the terminal backend replays it.
struct ScrollRecord {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int lines = 0;  // positive: contents moved up; negative: moved down
    std::uint8_t fill = 0;
};

// A screen's size in cells.
struct ScreenSize {
    int rows = 25;
    int columns = 80;

    friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

// The text screen and its cursor: the single truth of what the screen shows.
// Every drawing operation of a program lands here; a backend only mirrors it.
// Its size is the PC's 25 by 80 unless the backend gives it another.
//
// Two ways in: code page 437 bytes (put_cell, teletype, print_dollar_string),
// each byte becoming its glyph, for a program whose text is in that code
// page; and Unicode (put_character, put_text), a wide character taking two
// cells and a zero-width one joining the character before.
class Screen {
public:
    Screen() = default;
    explicit Screen(ScreenSize size);

    int rows() const { return size_.rows; }
    int columns() const { return size_.columns; }
    ScreenSize size() const { return size_; }
    // A new size: what fits stays where it was, new cells are blank, the
    // cursor is kept inside. Every row counts as written.
    void resize(ScreenSize size);

    void set_cursor(int row, int column);
    Position get_cursor() const { return cursor_; }
    // `count` copies of a code page 437 byte's glyph from the cursor along
    // the row, stopping at its end; the cursor stays.
    void put_cell(std::uint8_t character, std::uint8_t attribute, int count);
    void teletype(std::uint8_t character);
    void scroll_up(int top, int left, int bottom, int right, int lines, std::uint8_t fill);
    void scroll_down(int top, int left, int bottom, int right, int lines, std::uint8_t fill);
    void print_dollar_string(const std::uint8_t* text);

    // `count` copies of a Unicode character from the cursor along the row;
    // the cursor stays. A zero-width character joins the cell before the
    // cursor instead (once).
    void put_character(char32_t character, std::uint8_t attribute, int count);
    // UTF-8 text from the cursor, in at most `width` cells and never past the
    // row's end; the cursor stays. A wide character that does not fit whole
    // leaves a blank; bytes that are not UTF-8 show as replacement signs.
    // Returns the cells used.
    int put_text(std::string_view text, std::uint8_t attribute, int width);
    // A cell exactly as saved from this screen (a window putting back what
    // it covered).
    void restore_cell(int row, int column, const Cell& cell);

    const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }

    // Cells written so far, by any operation; tests compare it across keys.
    std::uint64_t cells_written() const { return cells_written_; }

    // Scrolls since the log was last cleared; `scroll_log_overflowed` tells
    // that more happened than the log holds. The log also holds the rows that
    // any operation wrote since then, so that a backend looks at those alone.
    static constexpr std::size_t scroll_log_capacity = 8;
    const ScrollRecord* scroll_log() const { return scroll_log_.data(); }
    std::size_t scroll_log_size() const { return scroll_log_size_; }
    bool scroll_log_overflowed() const { return scroll_log_overflowed_; }
    bool row_touched(int row) const { return touched_rows_[static_cast<std::size_t>(row)] != 0; }
    void clear_scroll_log();

    // One row's cells, from column 0.
    const Cell* row_cells(int row) const { return &cells_[index(row, 0)]; }

private:
    std::size_t index(int row, int column) const {
        return static_cast<std::size_t>(row * size_.columns + column);
    }
    void touch(int row) { touched_rows_[static_cast<std::size_t>(row)] = 1; }
    // Stores a cell at (row, column), first breaking up any wide character
    // it lands on half of.
    void store(int row, int column, const Cell& cell);
    void add_mark(int row, int column, char32_t mark);
    void scroll(int top, int left, int bottom, int right, int lines, std::uint8_t fill);
    void line_feed();
    void log_scroll(const ScrollRecord& record);

    ScreenSize size_{};
    std::vector<Cell> cells_ = std::vector<Cell>(25 * 80);
    Position cursor_{};
    std::uint64_t cells_written_ = 0;
    std::array<ScrollRecord, scroll_log_capacity> scroll_log_{};
    std::size_t scroll_log_size_ = 0;
    bool scroll_log_overflowed_ = false;
    std::vector<std::uint8_t> touched_rows_ =
        std::vector<std::uint8_t>(25, 1);  // a new screen is all news
};

}  // namespace console
