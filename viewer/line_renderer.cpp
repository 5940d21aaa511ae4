/*
 * Draws document lines into the text window, from page_draw through draw_window_line to
 * render_line, which turns markup tokens into cells. They share render_row, the target row, and
 * current_attribute, which carries a colour from one line into the next until another escape
 * changes it. Rows are not cleared here, so page_draw relies on a window cleared beforehand.
 */
#include "viewer/line_renderer.h"

#include "viewer/document/markup.h"

namespace viewer {

namespace {

using document::markup::hex_value;
using document::markup::is_hex_digit;
using document::markup::Token;

bool is_line_end(std::uint8_t byte) {
    return byte == '\r' || byte == '\n';
}

}  // namespace

const std::uint8_t* parse_colour_escape(ViewerState& state, const std::uint8_t* p) {
    // `p` is the byte after the tilde, and p[1] is read only if p[0] is a digit. "1F" gives 16 * 1
    // + 15 = 31.
    if (is_hex_digit(p[0]) && is_hex_digit(p[1])) {
        state.current_attribute = static_cast<std::uint8_t>(16 * hex_value(p[0]) + hex_value(p[1]));
        return p + 2;
    }
    return p;
}

void render_line(Viewer& viewer, const std::uint8_t* p) {
    ViewerState& state = viewer.state;
    const std::uint8_t* const end = viewer.image.document_text + viewer.image.document_length;
    // Only cells advance the column; markup after the 80th cell is not read, so a colour set there
    // has no effect.
    for (int column = 0; column < 80;) {
        viewer.console.set_cursor(state.render_row, column);
        if (p >= end) {
            return;
        }
        const Token token = document::markup::next_token(p, end);
        p += token.length;
        switch (token.kind) {
            case Token::Kind::line_end:
                return;
            case Token::Kind::colour:
                state.current_attribute = token.value;
                break;
            case Token::Kind::section_marker:
            case Token::Kind::lone_tilde:
                break;  // no cell
            case Token::Kind::character:
            case Token::Kind::escaped_tilde:
                viewer.console.put_cell(token.value, state.current_attribute, 1);
                ++column;
                break;
        }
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
    // The skip can cut an escape: with an offset of 20 and `~1F` starting at byte 19, the tilde is
    // gone and 1F is drawn as text.
    render_line(viewer, p);
}

void page_draw(Viewer& viewer) {
    ViewerState& state = viewer.state;
    state.render_row = window_top;
    int line = state.top_line;
    for (int drawn = 0; drawn < window_rows; ++drawn) {
        if (line >= viewer.image.lines()) {
            return;
        }
        draw_window_line(viewer, line);
        ++line;
        ++state.render_row;
    }
}

}  // namespace viewer
