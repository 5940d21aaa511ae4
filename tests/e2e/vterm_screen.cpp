#include "tests/e2e/vterm_screen.h"

#include <algorithm>
#include <array>

#include <vterm.h>

#include "console/text/utf8.h"

namespace e2e {

namespace {

// The terminal's colour order (black, red, green, yellow, blue, magenta,
// cyan, white) back to the PC's; the mapping is its own inverse.
constexpr std::array<std::uint8_t, 8> pc_colour = {0, 4, 2, 6, 1, 5, 3, 7};

int colour_index(const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        return -1;
    }
    if (!VTERM_COLOR_IS_INDEXED(&colour)) {
        return -1;
    }
    return colour.indexed.idx;
}

// How many bytes at the end of `bytes` begin a UTF-8 character that is not
// complete yet.
std::size_t unfinished_tail(std::string_view bytes) {
    const std::size_t longest = std::min<std::size_t>(bytes.size(), 3);
    for (std::size_t back = 1; back <= longest; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0u) == 0x80u) {
            continue;  // a continuation byte: its lead is further back
        }
        const std::size_t length = (byte & 0xE0u) == 0xC0u   ? 2
                                   : (byte & 0xF0u) == 0xE0u ? 3
                                   : (byte & 0xF8u) == 0xF0u ? 4
                                                             : 1;
        return length > back ? back : 0;
    }
    return 0;
}

}  // namespace

std::string utf8(char32_t code_point) {
    std::string out;
    console::append_utf8(out, code_point);
    return out;
}

std::optional<std::uint8_t> ShownCell::pc_attribute() const {
    if (foreground < 0 || foreground > 15 || background < 0 || background > 7) {
        return std::nullopt;
    }
    const auto fg = static_cast<std::uint8_t>((foreground & 8) | pc_colour[foreground & 7]);
    const auto bg = pc_colour[static_cast<std::size_t>(background)];
    return static_cast<std::uint8_t>((blink ? 0x80 : 0) | bg << 4 | fg);
}

VtermScreen::VtermScreen(int rows, int columns)
    : vterm_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
    vterm_set_utf8(vterm_, 1);
    vterm_screen_reset(vterm_obtain_screen(vterm_), 1);
}

VtermScreen::~VtermScreen() {
    vterm_free(vterm_);
}

// The emulator only gets whole characters: the libvterm of some systems
// (0.1.x) decodes a piece that starts with ASCII and ends inside a character
// apart from the piece that completes it, and shows both halves as U+FFFD.
void VtermScreen::feed(std::string_view bytes) {
    std::string joined;
    if (!unfinished_.empty()) {
        joined = unfinished_;
        joined += bytes;
        bytes = joined;
    }
    const std::size_t tail = unfinished_tail(bytes);
    unfinished_.assign(bytes.substr(bytes.size() - tail));
    vterm_input_write(vterm_, bytes.data(), bytes.size() - tail);
}

void VtermScreen::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vterm_, rows, columns);
}

ShownCell VtermScreen::cell(int row, int column) const {
    VTermScreenCell raw{};
    vterm_screen_get_cell(vterm_obtain_screen(vterm_), VTermPos{row, column}, &raw);
    ShownCell shown;
    // libvterm marks the right half of a wide character so: it shows nothing
    // of its own.
    if (raw.chars[0] == static_cast<std::uint32_t>(-1)) {
        shown.foreground = colour_index(raw.fg, true);
        shown.background = colour_index(raw.bg, false);
        return shown;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) {
        console::append_utf8(shown.glyph, raw.chars[i]);
    }
    if (shown.glyph.empty()) {
        shown.glyph.push_back(' ');
    }
    shown.foreground = colour_index(raw.fg, true);
    shown.background = colour_index(raw.bg, false);
    shown.blink = raw.attrs.blink != 0;
    shown.bold = raw.attrs.bold != 0;
    return shown;
}

std::string VtermScreen::row_text(int row) const {
    std::string text;
    for (int column = 0; column < columns_; ++column) {
        text += cell(row, column).glyph;
    }
    return text;
}

std::string VtermScreen::dump() const {
    std::string text;
    for (int row = 0; row < rows_; ++row) {
        text += row_text(row);
        text += '\n';
    }
    return text;
}

ShownCell VtermScreen::pen() const {
    VTermState* state = vterm_obtain_state(vterm_);
    VTermValue value{};
    ShownCell shown;
    shown.glyph.push_back(' ');
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
    shown.foreground = colour_index(value.color, true);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
    shown.background = colour_index(value.color, false);
    vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &value);
    shown.blink = value.boolean != 0;
    vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &value);
    shown.bold = value.boolean != 0;
    return shown;
}

CursorPosition VtermScreen::cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return CursorPosition{position.row, position.col};
}

}  // namespace e2e
