/*
 * Writes sorts and filters as one line of text and reads them back. A sort is field names joined
 * by commas; a filter is name=value parts joined by semicolons, with free text escaped so that it
 * cannot hold a separator. Writing and reading share the same name tables, which keeps the two
 * directions in step. Reading is strict: one part that does not read makes the whole text give
 * nothing.
 */
#include "tracker/view/spec_text.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace tracker {

namespace {

// Gives at least one part, an empty one for empty text, so callers may read parts[0] unasked.
// Empty parts are kept: "a,,b" gives three. The parts are views into `text` and must not outlive
// it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        // At the last part `end` is npos, and the length, still larger than what is left, is cut
        // to the rest by substr.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// A value missing from the table gives an empty name, so filter_to_text tests for the values that
// mean no limit before it asks.
template <typename Enum, std::size_t Count>
std::string_view name_of(const std::array<std::pair<Enum, std::string_view>, Count>& names,
                         Enum value) {
    for (const auto& [candidate, name] : names) {
        if (candidate == value) {
            return name;
        }
    }
    return "";
}

template <typename Enum, std::size_t Count>
std::optional<Enum> value_named(const std::array<std::pair<Enum, std::string_view>, Count>& names,
                                std::string_view wanted) {
    for (const auto& [value, name] : names) {
        if (name == wanted) {
            return value;
        }
    }
    return std::nullopt;
}

constexpr std::array<std::pair<SortField, std::string_view>, 5> sort_field_names = {{
    {SortField::priority, "priority"},
    {SortField::due, "due"},
    {SortField::done, "done"},
    {SortField::category, "category"},
    {SortField::text, "text"},
}};

// DueFilter::any has no word: filter_to_text writes no due part for it. The status, repeat and
// priority tables leave out their own such values in the same way.
constexpr std::array<std::pair<DueFilter, std::string_view>, 4> due_names = {{
    {DueFilter::today, "today"},
    {DueFilter::this_week, "week"},
    {DueFilter::this_month, "month"},
    {DueFilter::between, "between"},
}};

constexpr std::array<std::pair<StatusFilter, std::string_view>, 2> status_names = {{
    {StatusFilter::open, "open"},
    {StatusFilter::finished, "finished"},
}};

constexpr std::array<std::pair<RepeatFilter, std::string_view>, 2> repeat_names = {{
    {RepeatFilter::repeating, "yes"},
    {RepeatFilter::not_repeating, "no"},
}};

constexpr std::array<std::pair<PriorityFilter, std::string_view>, 2> priority_names = {{
    {PriorityFilter::or_higher, "or-higher"},
    {PriorityFilter::or_lower, "or-lower"},
}};

constexpr std::array<std::pair<PhrasePlace, std::string_view>, 3> place_names = {{
    {PhrasePlace::text_or_notes, "text-or-notes"},
    {PhrasePlace::text, "text"},
    {PhrasePlace::notes, "notes"},
}};

// The separators of these texts (comma, semicolon, equals sign, colon, line break) and the % sign
// must stay out of this set, or an escaped value could be split in the wrong place.
bool is_plain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

// Capitals only, as escape_setting_value writes them: "%2F" reads, "%2f" does not.
std::optional<int> hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

// Reads one name=value part into the filter. On false the filter may already hold half of the
// part, such as the first of two categories, so the caller has to throw it away.
bool read_filter_part(std::string_view name, std::string_view value, FilterSpec& filter) {
    if (name == "category") {
        for (const std::string_view part : split(value, ',')) {
            auto category = unescape_setting_value(part);
            if (!category || category->empty()) {
                return false;
            }
            filter.categories.push_back(std::move(*category));
        }
        return true;
    }
    if (name == "due") {
        const auto parts = split(value, ',');
        const auto due = value_named(due_names, parts[0]);
        // "between" needs exactly three parts and the other words exactly one. The first
        // comparison refuses "between" alone and "today" with two dates; the last one refuses two
        // parts, or more than three.
        if (!due || (parts.size() == 3) != (*due == DueFilter::between) ||
            (parts.size() != 1 && parts.size() != 3)) {
            return false;
        }
        filter.due = *due;
        if (*due == DueFilter::between) {
            const auto from = from_iso(parts[1]);
            const auto to = from_iso(parts[2]);
            if (!from || !to) {
                return false;
            }
            filter.due_from = *from;
            filter.due_to = *to;
        }
        return true;
    }
    if (name == "status") {
        const auto status = value_named(status_names, value);
        if (!status) {
            return false;
        }
        filter.status = *status;
        return true;
    }
    if (name == "repeat") {
        const auto repeat = value_named(repeat_names, value);
        if (!repeat) {
            return false;
        }
        filter.repeat = *repeat;
        return true;
    }
    if (name == "priority") {
        const auto parts = split(value, ',');
        const auto bound = value_named(priority_names, parts[0]);
        // The bound is a single digit from 1 to 9: "or-higher,3" gives 3, while "or-higher,10" and
        // "or-higher,0" are refused.
        if (!bound || parts.size() != 2 || parts[1].size() != 1 || parts[1][0] < '1' ||
            parts[1][0] > '9') {
            return false;
        }
        filter.priority = *bound;
        filter.priority_bound = parts[1][0] - '0';
        return true;
    }
    if (name == "phrase") {
        auto phrase = unescape_setting_value(value);
        if (!phrase || phrase->empty()) {
            return false;
        }
        filter.phrase = std::move(*phrase);
        return true;
    }
    if (name == "place") {
        const auto place = value_named(place_names, value);
        if (!place) {
            return false;
        }
        filter.phrase_place = *place;
        return true;
    }
    if (name == "case") {
        // Set before the value is looked at, which is harmless: any value but "exact" returns
        // false and the filter is dropped.
        filter.match_case = true;
        return value == "exact";
    }
    return false;
}

}  // namespace

std::string escape_setting_value(std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        if (is_plain(c)) {
            text += c;
        } else {
            // Made unsigned first, since a byte above 127 may be a negative char and would give an
            // index outside the digits. A space, 0x20, becomes "%20".
            const auto byte = static_cast<unsigned char>(c);
            text += '%';
            text += hex[byte >> 4];
            text += hex[byte & 0x0F];
        }
    }
    return text;
}

std::optional<std::string> unescape_setting_value(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_plain(text[i])) {
            bytes += text[i];
            continue;
        }
        // Both digits must lie within the text, so a text that ends in "%4" is refused, as is a
        // bare byte that should have been escaped.
        if (text[i] != '%' || i + 2 >= text.size() || !hex_digit(text[i + 1]) ||
            !hex_digit(text[i + 2])) {
            return std::nullopt;
        }
        // "%2F" gives 2 * 16 + 15 = 47, the slash. The step of two below passes the digits, and
        // the loop's own step passes the % sign.
        bytes += static_cast<char>(*hex_digit(text[i + 1]) * 16 + *hex_digit(text[i + 2]));
        i += 2;
    }
    return bytes;
}

std::string sort_to_text(const SortSpec& sort) {
    std::string text;
    // Normalized first, so that the text is one sort_from_text accepts; a sort without keys is
    // written as the default order.
    for (const SortKey& key : normalized(sort).keys) {
        if (!text.empty()) {
            text += ',';
        }
        text += name_of(sort_field_names, key.field);
        if (key.descending) {
            text += '-';
        }
    }
    return text;
}

std::optional<SortSpec> sort_from_text(std::string_view text) {
    SortSpec sort;
    for (std::string_view part : split(text, ',')) {
        SortKey key;
        // A minus at the end means descending, which works because no field name ends in one:
        // "due-" is the due date, latest first.
        if (part.ends_with('-')) {
            key.descending = true;
            part.remove_suffix(1);
        }
        const auto field = value_named(sort_field_names, part);
        if (!field) {
            return std::nullopt;
        }
        key.field = *field;
        sort.keys.push_back(key);
    }
    // Normalizing drops a repeated field, so a difference means that the text named one twice.
    // Such a text is refused, not mended.
    if (sort.keys.size() > max_sort_keys || normalized(sort) != sort) {
        return std::nullopt;
    }
    return sort;
}

std::string filter_to_text(const FilterSpec& given) {
    const FilterSpec filter = normalized(given);
    std::vector<std::string> parts;
    if (!filter.categories.empty()) {
        std::string part = "category=";
        for (std::size_t i = 0; i < filter.categories.size(); ++i) {
            part += (i == 0 ? "" : ",") + escape_setting_value(filter.categories[i]);
        }
        parts.push_back(std::move(part));
    }
    if (filter.due != DueFilter::any) {
        std::string part = "due=" + std::string(name_of(due_names, filter.due));
        if (filter.due == DueFilter::between) {
            part += "," + to_iso(filter.due_from) + "," + to_iso(filter.due_to);
        }
        parts.push_back(std::move(part));
    }
    if (filter.status != StatusFilter::both) {
        parts.push_back("status=" + std::string(name_of(status_names, filter.status)));
    }
    if (filter.repeat != RepeatFilter::any) {
        parts.push_back("repeat=" + std::string(name_of(repeat_names, filter.repeat)));
    }
    if (filter.priority != PriorityFilter::any) {
        parts.push_back("priority=" + std::string(name_of(priority_names, filter.priority)) + "," +
                        std::to_string(filter.priority_bound));
    }
    if (!filter.phrase.empty()) {
        parts.push_back("phrase=" + escape_setting_value(filter.phrase));
        // Place and case are written only along with a phrase, and only when they differ from the
        // usual. filter_from_text refuses them without one.
        if (filter.phrase_place != PhrasePlace::text_or_notes) {
            parts.push_back("place=" + std::string(name_of(place_names, filter.phrase_place)));
        }
        if (filter.match_case) {
            parts.push_back("case=exact");
        }
    }
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : ";") + part;
    }
    return text;
}

std::optional<FilterSpec> filter_from_text(std::string_view text) {
    FilterSpec filter;
    // Empty text stands for a filter without limits. Without this test, split would give one empty
    // part, which has no equals sign and would be refused.
    if (text.empty()) {
        return filter;
    }
    std::vector<std::string_view> seen;
    for (const std::string_view part : split(text, ';')) {
        const std::size_t equals = part.find('=');
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view name = part.substr(0, equals);
        // A name may come once only; a second category part would otherwise add to the first, and
        // a second status would replace it.
        if (std::find(seen.begin(), seen.end(), name) != seen.end() ||
            !read_filter_part(name, part.substr(equals + 1), filter)) {
            return std::nullopt;
        }
        seen.push_back(name);
    }
    // Checked after the loop because the parts may come in any order, so "place" can stand before
    // the phrase it belongs to.
    if (filter.phrase.empty() &&
        (filter.phrase_place != PhrasePlace::text_or_notes || filter.match_case)) {
        return std::nullopt;
    }
    return normalized(filter);
}

}  // namespace tracker
