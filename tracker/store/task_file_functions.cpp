#include "store/task_file_functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "console/text/case_fold.h"
#include "console/text/code_page_437.h"

namespace tracker {

namespace {

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The stored (UTF-8) texts compared as the list compares their code page 437
// forms; ASCII, the most of them, without a conversion.
int compare_folded(std::string_view a, std::string_view b) {
    if (is_ascii(a) && is_ascii(b)) {
        return console::compare_ignoring_case(a, b);
    }
    return console::compare_ignoring_case(console::code_page_437_from_utf8(a),
                                          console::code_page_437_from_utf8(b));
}

template <bool descending>
int collate(void*, int a_size, const void* a_bytes, int b_size, const void* b_bytes) {
    const std::string_view a(static_cast<const char*>(a_bytes), static_cast<std::size_t>(a_size));
    const std::string_view b(static_cast<const char*>(b_bytes), static_cast<std::size_t>(b_size));
    if (a.empty() || b.empty()) {
        return static_cast<int>(a.empty()) - static_cast<int>(b.empty());
    }
    const int order = compare_folded(a, b);
    return descending ? -order : order;
}

std::string_view text_argument(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)))
                : std::string_view();
}

void holds_phrase(sqlite3_context* context, int, sqlite3_value** arguments) {
    const std::string_view value = text_argument(arguments[0]);
    const std::string_view stored_phrase = text_argument(arguments[1]);
    const std::string phrase = is_ascii(stored_phrase)
                                   ? std::string(stored_phrase)
                                   : console::code_page_437_from_utf8(stored_phrase);
    const bool match_case = sqlite3_value_int(arguments[2]) != 0;
    const std::string shown =
        is_ascii(value) ? std::string(value) : console::code_page_437_from_utf8(value);
    sqlite3_result_int(context,
                       console::find_phrase(shown, phrase, match_case) != std::string::npos);
}

}  // namespace

void add_task_file_functions(sqlite3* database) {
    sqlite3_create_collation(database, "fold_last", SQLITE_UTF8, nullptr, collate<false>);
    sqlite3_create_collation(database, "fold_desc_last", SQLITE_UTF8, nullptr, collate<true>);
    sqlite3_create_function(database, "holds_phrase", 3,
                            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                            holds_phrase, nullptr, nullptr);
}

}  // namespace tracker
