#pragma once

#include <vector>

#include "console/keys/key.h"

namespace test_support {

// Key scripts put together from pieces: keys(key_n, key_enter) + typed_text("12").
template <typename... Keys>
std::vector<console::Key> keys(Keys... each) {
    return std::vector<console::Key>{each...};
}

inline std::vector<console::Key> operator+(std::vector<console::Key> first,
                                           const std::vector<console::Key>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

}  // namespace test_support
