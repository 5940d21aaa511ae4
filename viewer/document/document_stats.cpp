/*
 * Measures a document image and lays the figures out as text. compute_stats goes over the image
 * twice: line by line through the table, where scan_line splits each line into markup tokens, and
 * then byte by byte over the raw text. Cells and bytes are counted apart, because markup takes
 * bytes that fill no cell. format_stats only prints, apart from adding up the colour escapes.
 */
#include "viewer/document/document_stats.h"

#include <algorithm>
#include <cstdio>

#include "viewer/document/markup.h"

namespace document {

namespace {

bool is_lower_hex_letter(std::uint8_t byte) {
    return byte >= 'a' && byte <= 'f';
}

// Reads one line the way the line renderer does, counting cells and markup.
void scan_line(const std::uint8_t* p, const std::uint8_t* end, int line, DocumentStats& stats) {
    const std::uint8_t* const start = p;
    std::size_t cells = 0;
    bool markup = false;
    while (p < end) {
        const markup::Token token = markup::next_token(p, end);
        // Kept before p moves on, for the marker's offset and the raw colour digits.
        const std::uint8_t* const at = p;
        p += token.length;
        // Leaves the while loop; a break inside the switch would leave only the switch. end is the
        // end of the whole document, so this is what stops the scan at the line's own end.
        if (token.kind == markup::Token::Kind::line_end) {
            break;
        }
        switch (token.kind) {
            case markup::Token::Kind::line_end:
            case markup::Token::Kind::lone_tilde:
                break;
            case markup::Token::Kind::character:
                ++cells;
                break;
            case markup::Token::Kind::escaped_tilde:
                ++cells;
                ++stats.escaped_tildes;
                markup = true;
                break;
            case markup::Token::Kind::section_marker:
                // A marker of another length, or with CR as its character, is not listed, but its
                // line still counts as one with markup.
                if (token.length == 3 && token.value != '\r') {
                    stats.section_markers.push_back(
                        SectionMarker{token.value, line, static_cast<int>(at - start)});
                }
                markup = true;
                break;
            case markup::Token::Kind::colour:
                ++stats.colour_escapes[token.value];
                // The value does not show which case was typed, so the raw digits are looked at;
                // with one lower-case letter or two, the escape counts once.
                if (is_lower_hex_letter(at[1]) || is_lower_hex_letter(at[2])) {
                    ++stats.colour_escapes_with_lower_case;
                }
                markup = true;
                break;
        }
    }
    stats.widest_line_cells = std::max(stats.widest_line_cells, cells);
    if (cells == 80) {
        ++stats.lines_of_80_cells;
    }
    if (markup) {
        ++stats.lines_with_markup;
    }
}

}  // namespace

DocumentStats compute_stats(const Image& image) {
    DocumentStats stats;
    stats.bytes = image.document_length;
    stats.line_count = image.line_count;
    // Keeps a negative line count from turning into a huge unsigned number.
    stats.lines = static_cast<std::size_t>(std::max(image.lines(), 0));
    const std::uint8_t* const end = image.document_text + image.document_length;
    for (int line = 0; line < image.lines(); ++line) {
        const std::uint8_t* start = image.line_start(line);
        const std::uint8_t* next = image.line_start(line + 1);
        // Relies on CR LF at the end of each line and on a table entry after the last one: starts
        // 0 and 4 give a length of 2.
        const std::size_t length = static_cast<std::size_t>(next - start) - 2;  // less CR LF
        if (length == 0) {
            ++stats.empty_lines;
        }
        stats.longest_line_bytes = std::max(stats.longest_line_bytes, length);
        scan_line(start, end, line, stats);
    }
    for (const std::uint8_t* p = image.document_text; p < end; ++p) {
        if (*p > 0x7F) {
            ++stats.bytes_above_7f;
        }
        // These bytes are above 0x7F as well, so they are in both counts.
        if (*p >= 0xB0 && *p <= 0xDF) {
            ++stats.drawing_bytes;
        }
    }
    return stats;
}

std::string format_stats(const DocumentStats& stats) {
    std::string out;
    const auto line = [&out](const char* label, std::size_t value) {
        char text[96];
        std::snprintf(text, sizeof text, "%-32s %zu\n", label, value);
        out += text;
    };
    line("bytes", stats.bytes);
    line("lines", stats.lines);
    line("line_count", stats.line_count);
    line("empty lines", stats.empty_lines);
    line("longest line (bytes)", stats.longest_line_bytes);
    line("widest line (cells)", stats.widest_line_cells);
    line("lines of exactly 80 cells", stats.lines_of_80_cells);
    line("lines with markup", stats.lines_with_markup);
    std::size_t escapes = 0;
    // Attributes come out in rising order and unused ones are left out; 2 for 0x07 and 3 for 0x1F
    // give two lines and a total of 5.
    for (std::size_t attribute = 0; attribute < stats.colour_escapes.size(); ++attribute) {
        if (stats.colour_escapes[attribute] != 0) {
            char label[48];
            std::snprintf(label, sizeof label, "colour escapes for 0x%02zX", attribute);
            line(label, stats.colour_escapes[attribute]);
            escapes += stats.colour_escapes[attribute];
        }
    }
    line("colour escapes", escapes);
    line("colour escapes with lower case", stats.colour_escapes_with_lower_case);
    line("escaped tildes", stats.escaped_tildes);
    line("section markers", stats.section_markers.size());
    for (const SectionMarker& marker : stats.section_markers) {
        char text[96];
        const char shown = marker.character >= 0x20 && marker.character < 0x7F
                               ? static_cast<char>(marker.character)
                               : '?';
        // line and byte both count from 0, unlike the positions in a Diagnostic.
        std::snprintf(text, sizeof text, "  section marker '%c' (0x%02X)     line %d, byte %d\n",
                      shown, marker.character, marker.line, marker.byte);
        out += text;
    }
    line("bytes above 0x7F", stats.bytes_above_7f);
    line("line- and block-drawing bytes", stats.drawing_bytes);
    return out;
}

}  // namespace document
