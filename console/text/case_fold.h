#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// Capitals folded to small letters in code page 437: A to Z, and the capitals
// that have a small partner on the code page (Ç Ü É Ä Å Æ Ö Ñ Σ Φ). Every
// other byte, small letters without a capital (â, ß, π) included, is itself.
std::uint8_t fold_case(std::uint8_t byte);
std::string fold_case(std::string_view text);

// The other way: small letters that have a capital on the code page become it.
std::string in_capitals(std::string_view text);

bool equal_ignoring_case(std::string_view a, std::string_view b);
// Byte order of the folded texts: negative, zero or positive.
int compare_ignoring_case(std::string_view a, std::string_view b);

// Where `phrase` first occurs in `text` at or after `from`, capitals told
// apart only when `match_case`; npos when it does not. An empty phrase is
// found at `from`.
std::size_t find_phrase(std::string_view text, std::string_view phrase, bool match_case,
                        std::size_t from = 0);

}  // namespace console
