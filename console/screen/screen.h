#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

namespace console {

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;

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

// The 25 by 80 text screen and its cursor: the single truth of what the
// screen shows. Every video operation of the viewer lands here; a backend
// only mirrors it.
class Screen {
public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;

    void set_cursor(int row, int column);
    Position get_cursor() const { return cursor_; }
    void put_cell(std::uint8_t character, std::uint8_t attribute, int count);
    void teletype(std::uint8_t character);
    void scroll_up(int top, int left, int bottom, int right, int lines, std::uint8_t fill);
    void scroll_down(int top, int left, int bottom, int right, int lines, std::uint8_t fill);
    void print_dollar_string(const std::uint8_t* text);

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
    bool row_touched(int row) const { return touched_rows_[static_cast<std::size_t>(row)]; }
    void clear_scroll_log();

    // One row's cells, from column 0.
    const Cell* row_cells(int row) const { return &cells_[index(row, 0)]; }

private:
    static std::size_t index(int row, int column) {
        return static_cast<std::size_t>(row * columns + column);
    }
    void scroll(int top, int left, int bottom, int right, int lines, std::uint8_t fill);
    void line_feed();
    void log_scroll(const ScrollRecord& record);

    std::array<Cell, rows * columns> cells_{};
    Position cursor_{};
    std::uint64_t cells_written_ = 0;
    std::array<ScrollRecord, scroll_log_capacity> scroll_log_{};
    std::size_t scroll_log_size_ = 0;
    bool scroll_log_overflowed_ = false;
    std::bitset<rows> touched_rows_ = std::bitset<rows>().set();  // a new screen is all news
};

}  // namespace console
