#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace console {

// The Unicode form of every code page 437 glyph, the control range's symbols
// (☺ for 0x01 ... ▼ for 0x1F, ⌂ for 0x7F) included. Byte 0 maps to U+0000.
extern const std::array<char32_t, 256> code_page_437_glyphs;

// The byte whose glyph is `code_point`, if code page 437 has one.
std::optional<std::uint8_t> code_page_437_byte(char32_t code_point);

}  // namespace console
