#include "console/keys/key_decoder.h"
#include "tests/support/viewer_harness.h"

namespace test_support {

console::Key typed(char character) {
    return console::printable_key(static_cast<std::uint8_t>(character));
}

std::vector<console::Key> typed_text(std::string_view text) {
    std::vector<console::Key> keys;
    for (const char character : text) {
        keys.push_back(typed(character));
    }
    return keys;
}

}  // namespace test_support
