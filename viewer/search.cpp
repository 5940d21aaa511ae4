#include "viewer/search.h"

#include <algorithm>

#include "viewer/document/markup.h"
#include "viewer/status_prompt.h"

namespace viewer {

namespace {

// A carriage return, the label, and blanks to column 78 of the status row.
constexpr char search_prompt[] =
    "\rEnter string:                                                                  ";
static_assert(sizeof search_prompt == 81);

constexpr int search_field_column = 15;
constexpr std::uint8_t carriage_return = '\r';
using document::markup::number_sign;
using document::markup::tilde;

std::uint8_t fold(std::uint8_t byte) {
    return byte >= 'a' && byte <= 'z' ? static_cast<std::uint8_t>(byte - 0x20) : byte;
}

int line_length(const document::Image& image, int line) {
    return image.line_table[line + 1] - image.line_table[line] - document::line_end_length;
}

// Walks the lines from `start_line`, beginning at byte `start_byte` there,
// to the document's last line, then from line 0 round to the start line.
// Returns the first line on which `match` (given the position to read from)
// says yes, or -1.
template <typename Match>
int line_walk(const document::Image& image, int start_line, int start_byte, Match match) {
    const int last_line = image.lines() - 1;
    if (start_line <= last_line && line_length(image, start_line) > start_byte &&
        match(image.line_start(start_line) + start_byte)) {
        return start_line;
    }
    for (int line = start_line + 1; line <= last_line; ++line) {
        if (match(image.line_start(line))) {
            return line;
        }
    }
    for (int line = 0; line <= std::min(start_line, last_line); ++line) {
        if (match(image.line_start(line))) {
            return line;
        }
    }
    return -1;
}

int search_string(Viewer& viewer, int start_line, int start_byte) {
    const ViewerState& state = viewer.state;
    return line_walk(viewer.image, start_line, start_byte, [&](const std::uint8_t* p) {
        return string_matcher(p, state.search_field.bytes.data(), state.search_length);
    });
}

ReEntry show_hit(Viewer& viewer, int line) {
    if (line >= 0) {
        viewer.state.column_offset = 0;
        viewer.state.top_line = static_cast<std::int16_t>(line);
    }
    return ReEntry::full_redraw;
}

}  // namespace

bool string_matcher(const std::uint8_t* p, const std::uint8_t* string, std::size_t length) {
    for (;;) {
        const std::uint8_t b = *p++;
        if (b == carriage_return) {
            return false;
        }
        if (fold(b) != string[0]) {
            continue;
        }
        // Compare the rest; on a difference the next try starts at the byte
        // after the one that matched the first character.
        std::size_t k = 1;
        for (const std::uint8_t* q = p; k < length; ++k) {
            const std::uint8_t c = *q++;
            if (c == carriage_return) {
                return false;
            }
            if (fold(c) != string[k]) {
                break;
            }
        }
        if (k >= length) {
            return true;
        }
    }
}

const std::uint8_t* marker_matcher(const std::uint8_t* p, std::uint8_t section_character) {
    std::uint8_t b = *p++;
    for (;;) {
        if (b == carriage_return) {
            return nullptr;
        }
        if (b != tilde) {
            b = *p++;
            continue;
        }
        const std::uint8_t t = *p++;
        if (t == tilde) {  // an escaped tilde
            b = *p++;
            continue;
        }
        if (t == carriage_return) {
            return nullptr;
        }
        if (t != number_sign) {
            b = t;  // examined on its own: it may open a new candidate
            continue;
        }
        const std::uint8_t u = *p++;
        if (u == carriage_return) {
            return nullptr;
        }
        if (u == section_character) {
            return p;
        }
        b = u;
    }
}

ReEntry find_command(Viewer& viewer) {
    PromptField& field = viewer.state.search_field;
    if (prompt_on_status_row(viewer, search_prompt, search_field_column, field) !=
            EndingKey::enter ||
        field.bytes[0] == 0) {
        return ReEntry::full_redraw;
    }
    // A string that fills all the places is not searched.
    const std::size_t length = field.text_length();
    if (length == field.capacity) {
        return ReEntry::full_redraw;
    }
    viewer.state.search_length = static_cast<std::uint16_t>(length);
    for (std::size_t i = 0; i < length; ++i) {
        field.bytes[i] = fold(field.bytes[i]);
    }
    return show_hit(viewer,
                    search_string(viewer, viewer.state.top_line, viewer.state.column_offset + 1));
}

ReEntry continue_command(Viewer& viewer) {
    // Before any search has run, the field may still hold a string that was
    // never searched (a refused full one): nothing is looked for then.
    if (viewer.state.search_length == 0 || viewer.state.search_field.bytes[0] == 0) {
        return ReEntry::full_redraw;
    }
    return show_hit(viewer, search_string(viewer, viewer.state.top_line + 1, 0));
}

ReEntry section_jump(Viewer& viewer, std::uint8_t section_character) {
    const document::Image& image = viewer.image;
    const std::uint8_t* marker_end = nullptr;
    const int line = line_walk(image, viewer.state.top_line, viewer.state.column_offset + 1,
                               [&](const std::uint8_t* p) {
                                   marker_end = marker_matcher(p, section_character);
                                   return marker_end != nullptr;
                               });
    if (line >= 0) {
        // The marker's tilde goes to the window's left edge.
        viewer.state.column_offset = static_cast<std::int16_t>(
            marker_end - image.line_start(line) - document::markup::section_marker_length);
        viewer.state.top_line = static_cast<std::int16_t>(line);
    }
    return ReEntry::full_redraw;
}

}  // namespace viewer
