#pragma once

#include <cstddef>
#include <string_view>

namespace console {

// What the user sees as one character (a grapheme cluster: a letter with
// its combining accents, an emoji with its modifiers), by utf8proc's rules.
// A byte that starts no UTF-8 character is a cluster of its own.

// The byte length of the cluster that starts at `at` (0 at the text's end).
std::size_t grapheme_length(std::string_view text, std::size_t at);

// Where the cluster before byte `at` starts (0 at the text's start); `at`
// must be where a cluster starts or the text's end.
std::size_t grapheme_before(std::string_view text, std::size_t at);

}  // namespace console
