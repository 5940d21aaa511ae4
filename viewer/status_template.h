#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace viewer {

using StatusTemplate = std::array<std::uint8_t, 80>;

inline constexpr int row_digits_position = 67;     // four digits
inline constexpr int column_digits_position = 76;  // three digits

// The status row before any number is filled in. 0x18 to 0x1B are the code
// page 437 arrows up, down, right and left.
constexpr StatusTemplate initial_status_template() {
    constexpr std::string_view text =
        "Esc=Quit,T=Print,F=Find,C=Cont,Keys=\x18,\x19,\x1A,\x1B"
        ",PgUp,PgDn,Home,End,Row=0000,Col=000 ";
    static_assert(text.size() == 80);
    StatusTemplate result{};
    for (std::size_t i = 0; i < text.size(); ++i) {
        result[i] = static_cast<std::uint8_t>(text[i]);
    }
    return result;
}

}  // namespace viewer
