#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// The Unicode form of every code page 437 glyph, the control range's symbols
// (☺ for 0x01 ... ▼ for 0x1F, ⌂ for 0x7F) included. Byte 0 maps to U+0000.
extern const std::array<char32_t, 256> code_page_437_glyphs;

// The byte whose glyph is `code_point`, if code page 437 has one.
std::optional<std::uint8_t> code_page_437_byte(char32_t code_point);

// Code page 437 text as UTF-8, the form files and other programs hold: tab,
// line feed and carriage return stay themselves, every other byte becomes
// its glyph.
std::string utf8_from_code_page_437(std::string_view text);
// And back: a character with no code page 437 form, or bytes that are not
// UTF-8, become `replacement`.
std::string code_page_437_from_utf8(std::string_view text, char replacement = '?');

}  // namespace console
