/*
 * Puts a filter into words and fits them into a given number of columns. filter_title settles on
 * nothing, a saved filter's name or the parts that filter_parts lists, then cuts the result to the
 * width. Room is measured in columns by text_width, while cuts are made at byte counts from
 * bytes_within_width, so the two kinds of number must not be mixed.
 */
#include "tracker/view/filter_title.h"

#include <string_view>

#include "tracker/rules/unicode_text.h"
#include "tracker/store/task.h"

namespace tracker {

namespace {

constexpr std::string_view more = "...";

// A range of one priority is written as a single number: 1 to 1 gives "pri 1", 1 to 3 gives "pri
// 1-3".
std::string priority_range(int from, int to) {
    return from == to ? "pri " + std::to_string(from)
                      : "pri " + std::to_string(from) + "-" + std::to_string(to);
}

// Widths are columns, as the top row shows them.
std::string cut_to(std::string_view text, std::size_t width) {
    if (text_width(text) <= width) {
        return std::string(text);
    }
    // Three columns or fewer have no room for a letter and the dots, so the text is cut bare. This
    // also keeps the unsigned subtraction below from wrapping round.
    if (width < more.size() + 1) {
        return std::string(text.substr(0, bytes_within_width(text, width)));
    }
    return std::string(text.substr(0, bytes_within_width(text, width - more.size()))) +
           std::string(more);
}

std::string joined_to_width(const std::vector<std::string>& parts, std::size_t width) {
    std::string all;
    for (const std::string& part : parts) {
        all += (all.empty() ? "" : ", ") + part;
    }
    if (text_width(all) <= width) {
        return all;
    }
    std::string kept;
    for (const std::string& part : parts) {
        const std::string longer = kept.empty() ? part : kept + ", " + part;
        // Room for the dots is held back at each step, since the whole is known not to fit. With
        // width 20, "due today", "open" and "repeating" need 26 columns; "due today, open" takes
        // 15 + 3 = 18 and is kept, the next would take 29, so the result is "due today, open...".
        if (text_width(longer) + more.size() > width) {
            break;
        }
        kept = longer;
    }
    // Nothing is kept when the first part and the dots are too wide together; the cut then falls
    // inside that part.
    return kept.empty() ? cut_to(all, width) : kept + std::string(more);
}

}  // namespace

std::vector<std::string> filter_parts(const FilterSpec& given, DateFormat format) {
    const FilterSpec filter = normalized(given);
    std::vector<std::string> parts;
    if (!filter.categories.empty()) {
        std::string categories;
        for (const std::string& category : filter.categories) {
            categories += (categories.empty() ? "" : "/") + category;
        }
        parts.push_back(std::move(categories));
    }
    switch (filter.due) {
        case DueFilter::any:
            break;
        case DueFilter::today:
            parts.emplace_back("due today");
            break;
        case DueFilter::this_week:
            parts.emplace_back("due this week");
            break;
        case DueFilter::this_month:
            parts.emplace_back("due this month");
            break;
        case DueFilter::between:
            parts.push_back("due " + format_date(filter.due_from, format) + "-" +
                            format_date(filter.due_to, format));
            break;
    }
    if (filter.status == StatusFilter::open) {
        parts.emplace_back("open");
    } else if (filter.status == StatusFilter::finished) {
        parts.emplace_back("finished");
    }
    if (filter.repeat == RepeatFilter::repeating) {
        parts.emplace_back("repeating");
    } else if (filter.repeat == RepeatFilter::not_repeating) {
        parts.emplace_back("not repeating");
    }
    if (filter.priority == PriorityFilter::or_higher) {
        // A higher priority is a smaller number, so the bound is the range's far end here and its
        // near end for or_lower.
        parts.push_back(priority_range(highest_priority, filter.priority_bound));
    } else if (filter.priority == PriorityFilter::or_lower) {
        parts.push_back(priority_range(filter.priority_bound, lowest_priority));
    }
    if (!filter.phrase.empty()) {
        const std::string quoted = '"' + filter.phrase + '"';
        switch (filter.phrase_place) {
            case PhrasePlace::text_or_notes:
                parts.push_back(quoted);
                break;
            case PhrasePlace::text:
                parts.push_back("text " + quoted);
                break;
            case PhrasePlace::notes:
                parts.push_back("notes " + quoted);
                break;
        }
    }
    return parts;
}

std::string filter_title(const FilterSpec& filter, const SavedFilters& saved, DateFormat format,
                         std::size_t width) {
    if (is_empty(filter)) {
        return "";
    }
    // The lookup goes by what the filter holds, so one filled in by hand that equals a saved
    // filter gets its name too.
    if (const SavedFilter* entry = saved.find(filter)) {
        return cut_to(entry->name, width);
    }
    return joined_to_width(filter_parts(filter, format), width);
}

}  // namespace tracker
