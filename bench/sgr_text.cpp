/*
 * Turns the viewer's colour markup into terminal escape sequences in one pass over the source. The
 * current attribute is carried from character to character and across line ends, and a sequence is
 * written when it changes, at a line's start and at its end. Markup that is not complete is shown
 * as text, in whole or in part.
 */
#include "bench/sgr_text.h"

#include <array>
#include <cstdint>
#include <optional>

namespace bench {

namespace {

std::optional<int> hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return std::nullopt;
}

constexpr std::uint8_t plain = 0x07;

// The same colours the viewer's terminal output uses for a PC attribute.
std::string sgr(std::uint8_t attribute) {
    if (attribute == plain) {
        return "\x1b[0m";
    }
    // The attribute has blue in its lowest bit and red in its third, ANSI the reverse, so 1 and 4
    // change places. 0x1E gives foreground 90 + 3 and background 40 + 4.
    constexpr std::array<int, 8> ansi = {0, 4, 2, 6, 1, 5, 3, 7};
    const int foreground = ((attribute & 0x08) != 0 ? 90 : 30) + ansi[attribute & 0x07];
    const int background = 40 + ansi[(attribute >> 4) & 0x07];
    // The leading 0 clears a blink left by the sequence before.
    std::string out = "\x1b[0;" + std::to_string(foreground) + ";" + std::to_string(background);
    if ((attribute & 0x80) != 0) {
        out += ";5";
    }
    return out + "m";
}

}  // namespace

std::string markup_to_sgr(std::string_view source) {
    std::string out;
    std::uint8_t attribute = plain;
    bool line_start = true;
    for (std::size_t at = 0; at < source.size(); ++at) {
        const char c = source[at];
        // An empty line gets no colour, as there is nothing on it to show.
        if (line_start && c != '\n' && attribute != plain) {
            out += sgr(attribute);
        }
        line_start = false;
        if (c == '\n') {
            if (attribute != plain) {
                out += sgr(plain);
            }
            out += '\n';
            line_start = true;
            continue;
        }
        // A tilde that is the last character stands for itself.
        if (c != '~' || at + 1 >= source.size()) {
            out += c;
            continue;
        }
        const char next = source[at + 1];
        const auto high = hex_digit(next);
        if (high && at + 2 < source.size()) {
            if (const auto low = hex_digit(source[at + 2])) {
                const auto value = static_cast<std::uint8_t>(*high * 16 + *low);
                if (value != attribute) {
                    out += sgr(value);
                }
                attribute = value;
                at += 2;
                continue;
            }
            ++at;  // a lone digit: the tilde goes, the digit is shown
            out += next;
            continue;
        }
        if (next == '~') {
            out += '~';
            ++at;
        } else if (next == '#' && at + 2 < source.size() && source[at + 2] != '\n') {
            at += 2;
        } else if (next == '#') {
            ++at;  // a marker at the line's end ends the line's text
        } else {
            // The character after the tilde is left for the next pass.
            out += '~';
        }
    }
    return out;
}

}  // namespace bench
