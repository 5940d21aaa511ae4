#pragma once

#include <array>
#include <cstdint>

namespace document {

// The built-in document: its bytes and the table of line starts. Line starts
// are offsets from the text's first byte; entry `line_count` - 1 is the end
// sentinel, just past the text, and starts no line.
struct Image {
    std::uint16_t document_length = 0;
    std::uint16_t line_count = 0;
    const std::uint16_t* line_table = nullptr;
    const std::uint8_t* document_text = nullptr;

    const std::uint8_t* line_start(int index) const { return document_text + line_table[index]; }
    // The document's lines: the table's entries without the end sentinel.
    int lines() const { return static_cast<int>(line_count) - 1; }
};

// Every line ends with a carriage return and a line feed.
inline constexpr int line_end_length = 2;

inline constexpr int banner_length = 80;
using Banner = std::array<std::uint8_t, banner_length>;

// The document and banner placed in the program at build time.
const Image& shipped_image();
const Banner& shipped_banner();

}  // namespace document
