#pragma once

#include <cstddef>
#include <cstdint>

// The bytes of the document's in-band markup: `~` and two hexadecimal digits
// set the colour, `~#` and a character mark a section, `~~` shows a tilde;
// and the one reading of it that the line renderer and the builder's
// statistics share.
namespace document::markup {

inline constexpr std::uint8_t tilde = '~';
inline constexpr std::uint8_t number_sign = '#';
// A section marker's bytes: the tilde, the number sign and its character.
inline constexpr int section_marker_length = 3;

constexpr bool is_hex_digit(std::uint8_t byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F') ||
           (byte >= 'a' && byte <= 'f');
}

// The value of a hexadecimal digit of either case.
constexpr int hex_value(std::uint8_t digit) {
    return digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10;
}

// One piece of a line, as the line renderer reads it.
struct Token {
    enum class Kind {
        line_end,        // a carriage return or line feed: the line's bytes end
        character,       // one cell showing `value`
        escaped_tilde,   // `~~`: one cell showing a tilde
        colour,          // `~XX`: no cell; `value` is the attribute
        section_marker,  // `~#c`: no cell; `value` is c when `length` is 3
        lone_tilde,      // a tilde before a single hexadecimal digit: no cell
    };
    Kind kind = Kind::line_end;
    std::uint8_t value = 0;
    std::size_t length = 1;  // the bytes it takes
};

// The token that starts at `p`, reading no further than `end` (p < end).
constexpr Token next_token(const std::uint8_t* p, const std::uint8_t* end) {
    const std::uint8_t b = p[0];
    if (b == '\r' || b == '\n') {
        return Token{Token::Kind::line_end, b, 1};
    }
    if (b != tilde || end - p < 2) {
        return Token{Token::Kind::character, b, 1};
    }
    const std::uint8_t n = p[1];
    if (n == tilde) {
        return Token{Token::Kind::escaped_tilde, tilde, 2};
    }
    if (n == number_sign) {
        // The number sign and the marker's character, whatever it is.
        return end - p < 3 ? Token{Token::Kind::section_marker, 0, 2}
                           : Token{Token::Kind::section_marker, p[2], 3};
    }
    if (!is_hex_digit(n)) {
        return Token{Token::Kind::character, tilde, 1};
    }
    if (end - p < 3 || !is_hex_digit(p[2])) {
        return Token{Token::Kind::lone_tilde, tilde, 1};
    }
    return Token{Token::Kind::colour,
                 static_cast<std::uint8_t>(16 * hex_value(n) + hex_value(p[2])), 3};
}

}  // namespace document::markup
