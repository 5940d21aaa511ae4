#include "line_renderer.h"

#include "document/markup.h"

namespace viewer {

namespace {

using document::markup::hex_value;
using document::markup::is_hex_digit;
using document::markup::number_sign;
using document::markup::tilde;

bool is_line_end(std::uint8_t byte) {
    return byte == '\r' || byte == '\n';
}

}  // namespace

const std::uint8_t* parse_colour_escape(ViewerState& state, const std::uint8_t* p) {
    if (is_hex_digit(p[0]) && is_hex_digit(p[1])) {
        state.current_attribute = static_cast<std::uint8_t>(16 * hex_value(p[0]) + hex_value(p[1]));
        return p + 2;
    }
    return p;
}

void render_line(Viewer& viewer, const std::uint8_t* p) {
    ViewerState& state = viewer.state;
    for (int column = 0; column < 80;) {
        viewer.console.set_cursor(state.render_row, column);
        const std::uint8_t b = *p++;
        if (is_line_end(b)) {
            return;
        }
        std::uint8_t character = b;
        if (b == tilde) {
            const std::uint8_t n = *p;
            if (n == tilde) {
                ++p;
            } else if (n == number_sign) {
                p += 2;  // the number sign and the marker's character: no cell
                continue;
            } else if (is_hex_digit(n)) {
                p = parse_colour_escape(state, p);
                continue;  // the tilde takes no cell, complete escape or not
            }
        }
        viewer.console.put_cell(character, state.current_attribute, 1);
        ++column;
    }
}

void draw_window_line(Viewer& viewer, int line) {
    const std::uint8_t* p = viewer.image.line_start(line);
    // Skipped bytes are counted raw: markup among them takes no effect.
    for (int skipped = 0; skipped < viewer.state.column_offset; ++skipped) {
        if (is_line_end(*p++)) {
            return;
        }
    }
    render_line(viewer, p);
}

void page_draw(Viewer& viewer) {
    ViewerState& state = viewer.state;
    state.render_row = window_top;
    int line = state.top_line;
    for (int drawn = 0; drawn < window_rows; ++drawn) {
        if (line + 1 >= viewer.image.line_count) {
            return;
        }
        draw_window_line(viewer, line);
        ++line;
        ++state.render_row;
    }
}

}  // namespace viewer
