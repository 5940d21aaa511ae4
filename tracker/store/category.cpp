#include "store/category.h"

#include <algorithm>

#include "console/text/case_fold.h"
#include "store/task.h"

namespace tracker {

namespace {

// ASCII letters, and the accented letters of code page 437 (0x80 to 0xA5).
bool is_letter(char byte) {
    const auto code = static_cast<unsigned char>(byte);
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
           (code >= 0x80 && code <= 0xA5);
}

}  // namespace

std::string category_in_capitals(std::string_view category) {
    return console::in_capitals(category);
}

bool is_valid_category(std::string_view category) {
    return category.size() <= max_category_length &&
           std::all_of(category.begin(), category.end(), is_letter);
}

std::string category_made_valid(std::string_view category) {
    std::string letters;
    for (const char byte : category) {
        if (is_letter(byte)) {
            letters += byte;
        } else if (!letters.empty()) {
            break;
        }
    }
    if (letters.empty()) {
        std::copy_if(category.begin(), category.end(), std::back_inserter(letters), is_letter);
    }
    letters.resize(std::min(letters.size(), max_category_length));
    return category_in_capitals(letters);
}

}  // namespace tracker
