#include "tracker/store/task_file_functions.h"

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "tracker/rules/unicode_text.h"

namespace tracker {

namespace {

// Above every byte of UTF-8: the key of the empty text, and the end of a key
// turned round, so that a text sorts before every longer one it starts.
constexpr unsigned char past_every_byte = 0xFF;

std::string_view text_argument(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)))
                : std::string_view();
}

void result_blob(sqlite3_context* context, const std::string& key) {
    sqlite3_result_blob(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

void sort_key_up(sqlite3_context* context, int, sqlite3_value** arguments) {
    const std::string_view text = text_argument(arguments[0]);
    result_blob(context, text.empty() ? std::string(1, static_cast<char>(past_every_byte))
                                      : case_folded(text));
}

void sort_key_down(sqlite3_context* context, int, sqlite3_value** arguments) {
    const std::string_view text = text_argument(arguments[0]);
    std::string key;
    if (!text.empty()) {
        key = case_folded(text);
        for (char& byte : key) {
            byte = static_cast<char>(past_every_byte - static_cast<unsigned char>(byte));
        }
    }
    key += static_cast<char>(past_every_byte);
    result_blob(context, key);
}

void holds_phrase(sqlite3_context* context, int, sqlite3_value** arguments) {
    const bool match_case = sqlite3_value_int(arguments[2]) != 0;
    sqlite3_result_int(context,
                       find_phrase(text_argument(arguments[0]), text_argument(arguments[1]),
                                   match_case) != std::string_view::npos);
}

}  // namespace

void add_task_file_functions(sqlite3* database) {
    constexpr int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function(database, "sort_key_up", 1, flags, nullptr, sort_key_up, nullptr,
                            nullptr);
    sqlite3_create_function(database, "sort_key_down", 1, flags, nullptr, sort_key_down, nullptr,
                            nullptr);
    sqlite3_create_function(database, "holds_phrase", 3, flags, nullptr, holds_phrase, nullptr,
                            nullptr);
}

int work_out_sort_keys(sqlite3* database) {
    // Along the partial index of the tasks without keys: as cheap as their
    // number, none the most of the time.
    return sqlite3_exec(
        database,
        "UPDATE tasks SET text_up = sort_key_up(text), text_down = sort_key_down(text),"
        " category_up = sort_key_up(category),"
        " category_down = sort_key_down(category) WHERE text_up IS NULL",
        nullptr, nullptr, nullptr);
}

}  // namespace tracker
