#include "exchange/task_fields.h"

#include <algorithm>
#include <ctime>

#include "rules/task_rules.h"
#include "rules/unicode_text.h"

namespace tracker {

std::optional<std::string> refusal_of(const IncomingTask& incoming) {
    Task task = incoming.task;
    task.category = normal_category(task.category);
    if (const auto broken = task_rule_break(task, incoming.notes)) {
        return broken->message();
    }
    return std::nullopt;
}

std::string from_file_text(std::string_view utf8) {
    return in_nfc(utf8);
}

std::string notes_from_file(std::string_view utf8) {
    return in_nfc(notes_with_line_feeds(utf8));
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
