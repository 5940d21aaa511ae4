#include "tracker/exchange/task_fields.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "tracker/rules/task_rules.h"

namespace tracker {

std::optional<std::string> refusal_of(const IncomingTask& incoming) {
    std::optional<RuleBreak> broken;
    if (incoming.text) {
        broken = text_rule_break(*incoming.text);
    }
    if (!broken && incoming.priority) {
        broken = priority_rule_break(*incoming.priority);
    }
    if (!broken && incoming.notes) {
        broken = notes_rule_break(*incoming.notes);
    }
    if (broken) {
        return broken->message();
    }
    return std::nullopt;
}

void fit_category(ReadTask& read) {
    auto& category = read.incoming.category;
    if (!category || !category_rule_break(normal_category(*category))) {
        return;
    }
    const std::string valid = valid_category(*category);
    read.changes.push_back("category '" + *category + "' stored as " +
                           (valid.empty() ? std::string("none") : valid));
    category = valid;
}

std::string from_file_text(std::string_view utf8) {
    return in_nfc(utf8);
}

std::string notes_from_file(std::string_view utf8) {
    return in_nfc(notes_with_line_feeds(utf8));
}

std::optional<std::string> read_file_date(std::string_view text, std::string_view field,
                                          DateFormat format, std::optional<Date>& date) {
    if (text.empty()) {
        date.reset();
        return std::nullopt;
    }
    date = from_iso(text);
    // Only a full date in the user's format: words such as "today" mean
    // nothing fixed in a file.
    if (!date && format != DateFormat::iso && std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '/';
        })) {
        date = parse_date(text, first_date, format);
    }
    if (!date) {
        const std::string example = format == DateFormat::iso
                                        ? std::string()
                                        : " or " + format_date(Date{2026, 12, 20}, format);
        return std::string(field) + " '" + std::string(text) +
               "' is no date from 1980 to 2079 (write 2026-12-20" + example + ")";
    }
    return std::nullopt;
}

Date local_day_of(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    localtime_r(&time, &parts);
    return Date{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

std::int64_t local_noon(Date day) {
    // Noon of the day in UTC, moved by the zone's offset at that time (twice,
    // for a day whose offset changes before noon). mktime() would do the
    // same but looks at the zone's file again on every call.
    std::tm parts{};
    parts.tm_year = day.year - 1900;
    parts.tm_mon = day.month - 1;
    parts.tm_mday = day.day;
    parts.tm_hour = 12;
    const std::time_t utc_noon = timegm(&parts);
    std::time_t noon = utc_noon;
    for (int pass = 0; pass < 2; ++pass) {
        std::tm local{};
        localtime_r(&noon, &local);
        noon = utc_noon - local.tm_gmtoff;
    }
    return static_cast<std::int64_t>(noon);
}

std::string utc_timestamp(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::optional<std::int64_t> from_utc_timestamp(std::string_view text) {
    std::tm parts{};
    char zulu = 0;
    char end = 0;
    const std::string copy(text);
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%c", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &zulu,
                    &end) != 7 ||
        zulu != 'Z' || !is_valid(Date{parts.tm_year, parts.tm_mon, parts.tm_mday}) ||
        parts.tm_hour > 23 || parts.tm_min > 59 || parts.tm_sec > 60) {
        return std::nullopt;
    }
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&parts));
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
    if (name == "taskwarrior" || name == "json") {
        return ExchangeFormat::taskwarrior;
    }
    return std::nullopt;
}

std::optional<ExchangeFormat> exchange_format_of_file(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) {
        return std::nullopt;
    }
    std::string extension(path.substr(dot + 1));
    for (char& letter : extension) {
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
    }
    if (extension == "csv") {
        return ExchangeFormat::csv;
    }
    if (extension == "ics" || extension == "ical" || extension == "ifb") {
        return ExchangeFormat::icalendar;
    }
    if (extension == "txt") {
        return ExchangeFormat::todo_txt;
    }
    if (extension == "json") {
        return ExchangeFormat::taskwarrior;
    }
    return std::nullopt;
}

ReadTasks read_all(TaskReader& reader) {
    ReadTasks result;
    try {
        while (auto item = reader.next()) {
            switch (item->kind) {
                case FileItem::Kind::task:
                    result.tasks.push_back(std::move(item->task));
                    break;
                case FileItem::Kind::skipped:
                    result.skipped.push_back(std::move(item->note));
                    break;
                case FileItem::Kind::kept_aside:
                    result.kept_aside.push_back(std::move(item->note));
                    break;
                case FileItem::Kind::left_out:
                    result.left_out.push_back(std::move(item->note));
                    break;
            }
        }
    } catch (const BrokenFile& broken) {
        result = {};
        result.broken = broken.problem;
    }
    return result;
}

}  // namespace tracker
