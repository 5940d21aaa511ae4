/*
 * Folds, compares and searches code page 437 text one byte at a time, through two 256-entry tables
 * built at compile time from a single list of pairs. Comparing and searching fold both sides as
 * they go and make no folded copies. Because one byte always maps to one byte, lengths and offsets
 * are the same in the folded text as in the original.
 */
#include "console/text/case_fold.h"

#include <algorithm>
#include <array>
#include <utility>

namespace console {

namespace {

// Capital first, small letter second: both tables are filled from this list, so a pair added here
// works in both directions.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 10> code_page_capitals = {{
    {0x80, 0x87},  // Ç ç
    {0x9A, 0x81},  // Ü ü
    {0x90, 0x82},  // É é
    {0x8E, 0x84},  // Ä ä
    {0x8F, 0x86},  // Å å
    {0x92, 0x91},  // Æ æ
    {0x99, 0x94},  // Ö ö
    {0xA5, 0xA4},  // Ñ ñ
    {0xE4, 0xE5},  // Σ σ
    {0xE8, 0xED},  // Φ φ
}};

// Every byte starts as itself, then the capitals are overwritten: 0x41 becomes 0x61 and 0x80
// becomes 0x87, while 0x87 stays.
constexpr std::array<std::uint8_t, 256> make_fold_table() {
    std::array<std::uint8_t, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        table[byte] = static_cast<std::uint8_t>(byte);
    }
    for (std::size_t byte = 'A'; byte <= 'Z'; ++byte) {
        table[byte] = static_cast<std::uint8_t>(byte - 'A' + 'a');
    }
    for (const auto& [capital, small] : code_page_capitals) {
        table[capital] = small;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> make_capital_table() {
    std::array<std::uint8_t, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        table[byte] = static_cast<std::uint8_t>(byte);
    }
    for (std::size_t byte = 'a'; byte <= 'z'; ++byte) {
        table[byte] = static_cast<std::uint8_t>(byte - 'a' + 'A');
    }
    for (const auto& [capital, small] : code_page_capitals) {
        table[small] = capital;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> fold_table = make_fold_table();
constexpr std::array<std::uint8_t, 256> capital_table = make_capital_table();

std::uint8_t folded(char c) {
    // Where char is signed, 0x80 is -128; without the cast it would not index the table's upper
    // half.
    return fold_table[static_cast<std::uint8_t>(c)];
}

}  // namespace

std::uint8_t fold_case(std::uint8_t byte) {
    return fold_table[byte];
}

std::string fold_case(std::string_view text) {
    std::string result(text.size(), '\0');
    std::transform(text.begin(), text.end(), result.begin(),
                   [](char c) { return static_cast<char>(folded(c)); });
    return result;
}

std::string in_capitals(std::string_view text) {
    std::string result(text.size(), '\0');
    std::transform(text.begin(), text.end(), result.begin(), [](char c) {
        return static_cast<char>(capital_table[static_cast<std::uint8_t>(c)]);
    });
    return result;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal takes its length from `a` alone and would
    // read past a shorter `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return folded(x) == folded(y);
           });
}

int compare_ignoring_case(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Both bytes widen to int, so the difference keeps its sign: 'A' against 0x80 is 97 - 135
        // = -38.
        const int difference = folded(a[i]) - folded(b[i]);
        if (difference != 0) {
            return difference;
        }
    }
    // With the common part equal, the shorter text sorts first: "ab" comes before "ABC".
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

std::size_t find_phrase(std::string_view text, std::string_view phrase, bool match_case,
                        std::size_t from) {
    if (match_case) {
        return text.find(phrase, from);
    }
    // `from` is tested first, since the unsigned subtraction would wrap round when it lies past
    // the end.
    if (from > text.size() || phrase.size() > text.size() - from) {
        return std::string_view::npos;
    }
    // With `from` at the text's end, the search below would return text.end() for an empty phrase,
    // which reads as not found.
    if (phrase.empty()) {
        return from;
    }
    const auto found =
        std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), phrase.begin(),
                    phrase.end(), [](char x, char y) { return folded(x) == folded(y); });
    return found == text.end() ? std::string_view::npos
                               : static_cast<std::size_t>(found - text.begin());
}

}  // namespace console
