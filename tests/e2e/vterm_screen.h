#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct VTerm;

namespace e2e {

struct CursorPosition {
    int row = 0;
    int column = 0;

    friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// One cell as the emulator shows it. Colours are the terminal's palette
// indices (0 to 15), or -1 for the terminal's default colour.
struct ShownCell {
    std::string glyph;  // UTF-8; a blank for an empty cell, nothing for a wide one's right half
    int foreground = -1;
    int background = -1;
    bool blink = false;
    bool bold = false;

    // The PC attribute byte these colours stand for, if they stand for one.
    std::optional<std::uint8_t> pc_attribute() const;
};

// A real terminal emulator (libvterm) fed with the bytes a program writes.
class VtermScreen {
public:
    VtermScreen(int rows, int columns);
    ~VtermScreen();
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    // Bytes as the program wrote them, in pieces cut anywhere (a read of the
    // terminal may end inside a character).
    void feed(std::string_view bytes);
    void resize(int rows, int columns);

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    ShownCell cell(int row, int column) const;
    // The row's glyphs as UTF-8, all columns.
    std::string row_text(int row) const;
    // Every row, one per line, for failure messages.
    std::string dump() const;
    CursorPosition cursor() const;
    // The colours that text written now would take.
    ShownCell pen() const;

private:
    VTerm* vterm_ = nullptr;
    // The start of a UTF-8 character whose other bytes are still to come.
    std::string unfinished_;
    int rows_;
    int columns_;
};

// The UTF-8 form of one code point.
std::string utf8(char32_t code_point);

}  // namespace e2e
