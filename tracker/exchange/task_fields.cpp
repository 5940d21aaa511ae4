#include "exchange/task_fields.h"

#include <algorithm>
#include <ctime>

#include "console/text/code_page_437.h"
#include "console/text/utf8.h"

namespace tracker {

std::optional<std::string> refusal_of(const IncomingTask& incoming) {
    const Task& task = incoming.task;
    if (task.text.empty()) {
        return "no task text";
    }
    if (task.text.size() > max_text_length) {
        return "task text longer than " + std::to_string(max_text_length) + " characters";
    }
    if (task.text.find_first_of("\r\n") != std::string::npos) {
        return "a line break in the task text";
    }
    if (task.category.size() > max_category_length) {
        return "category longer than " + std::to_string(max_category_length) + " characters";
    }
    if (task.priority < highest_priority || task.priority > lowest_priority) {
        return "priority outside 1 to 9";
    }
    // The notes' limit counts line ends as CR LF.
    const auto line_feeds =
        static_cast<std::size_t>(std::count(incoming.notes.begin(), incoming.notes.end(), '\n'));
    if (incoming.notes.size() + line_feeds > max_notes_bytes) {
        return "notes longer than 64K";
    }
    return std::nullopt;
}

std::string from_file_text(std::string_view utf8) {
    return console::code_page_437_from_utf8(utf8);
}

std::string to_file_text(std::string_view code_page_437) {
    return console::utf8_from_code_page_437(code_page_437);
}

std::string notes_from_file(std::string_view utf8) {
    std::string lines;
    lines.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        if (utf8[at] == '\r') {
            lines += '\n';
            if (at + 1 < utf8.size() && utf8[at + 1] == '\n') {
                ++at;
            }
        } else {
            lines += utf8[at];
        }
    }
    return from_file_text(lines);
}

std::optional<std::string> read_iso_date(std::string_view text, std::string_view field,
                                         std::optional<Date>& date) {
    if (text.empty()) {
        date.reset();
        return std::nullopt;
    }
    date = from_iso(text);
    if (!date) {
        return std::string(field) + " '" + std::string(text) +
               "' is not a date from 1980-01-01 to 2079-12-31";
    }
    return std::nullopt;
}

std::string iso_day_of(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

std::string_view take_line(std::string_view& bytes) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

bool is_utf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        char32_t code_point = 0;
        const std::size_t length = console::decode_utf8(bytes, pos, code_point);
        if (length == 0) {
            return false;
        }
        pos += length;
    }
    return true;
}

std::optional<ExchangeFormat> exchange_format_named(std::string_view name) {
    if (name == "csv") {
        return ExchangeFormat::csv;
    }
    if (name == "ics") {
        return ExchangeFormat::icalendar;
    }
    if (name == "todotxt") {
        return ExchangeFormat::todo_txt;
    }
    return std::nullopt;
}

}  // namespace tracker
