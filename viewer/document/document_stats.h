#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/document/image.h"

namespace document {

struct SectionMarker {
    std::uint8_t character = 0;
    int line = 0;  // line index
    int byte = 0;  // position of the marker's tilde within its line
};

// The figures of a document image, as the viewer would see them.
struct DocumentStats {
    std::size_t bytes = 0;
    std::size_t lines = 0;
    std::size_t line_count = 0;  // lines + 1: the table's entries
    std::size_t empty_lines = 0;
    std::size_t longest_line_bytes = 0;
    std::size_t widest_line_cells = 0;  // cells a line would draw, with no limit of 80
    std::size_t lines_of_80_cells = 0;
    std::size_t lines_with_markup = 0;  // colour escapes, section markers or escaped tildes
    std::array<std::size_t, 256> colour_escapes{};  // by attribute
    std::size_t colour_escapes_with_lower_case = 0;
    std::size_t escaped_tildes = 0;
    std::vector<SectionMarker> section_markers;
    std::size_t bytes_above_7f = 0;
    std::size_t drawing_bytes = 0;  // line- and block-drawing characters, 0xB0 to 0xDF
};

DocumentStats compute_stats(const Image& image);

// The figures as the builder's --stats prints them.
std::string format_stats(const DocumentStats& stats);

}  // namespace document
