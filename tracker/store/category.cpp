#include "store/category.h"

#include <array>
#include <cstdint>
#include <utility>

namespace tracker {

namespace {

// Code page 437's small letters that have a capital form there.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 8> accented_capitals = {{
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x87, 0x80},  // ç Ç
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
}};

char capital(char character) {
    const auto byte = static_cast<std::uint8_t>(character);
    if (byte >= 'a' && byte <= 'z') {
        return static_cast<char>(byte - 'a' + 'A');
    }
    for (const auto& [small, large] : accented_capitals) {
        if (byte == small) {
            return static_cast<char>(large);
        }
    }
    return character;
}

}  // namespace

std::string category_in_capitals(std::string_view category) {
    std::string result(category);
    for (char& character : result) {
        character = capital(character);
    }
    return result;
}

}  // namespace tracker
