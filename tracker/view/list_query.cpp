#include "tracker/view/list_query.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "tracker/view/task_view.h"

namespace tracker {

namespace {

// The sort key as the file's indexes hold it, a column ascending with the
// missing value last: dates as day numbers and priorities turned round in
// columns of their own, texts folded (or turned round) by the program.
std::string sort_column(const SortKey& key) {
    const bool down = key.descending;
    switch (key.field) {
        case SortField::priority:
            return down ? "priority_down" : "priority";
        case SortField::due:
            return down ? "due_down" : "due_up";
        case SortField::done:
            return down ? "done_down" : "done_up";
        case SortField::category:
            return down ? "category_down" : "category_up";
        case SortField::text:
            return down ? "text_down" : "text_up";
    }
    return "id";
}

class Conditions {
public:
    explicit Conditions(TaskQuery& query) : query_(query) {}

    // The next placeholder, bound to `value`.
    std::string value(QueryValue value) {
        query_.values.push_back(std::move(value));
        return "?" + std::to_string(query_.values.size());
    }
    void add(const std::string& condition) {
        query_.where += (query_.where.empty() ? "" : " AND ") + condition;
    }

private:
    TaskQuery& query_;
};

// The full-text indexes hold three-letter pieces, folded as the list folds
// them where a plain ASCII letter comes of it: for a phrase of three or more
// plain ASCII characters they answer a set of tasks that holds every task
// the phrase is in.
bool full_text_answers(const std::string& phrase) {
    return phrase.size() >= 3 &&
           std::all_of(phrase.begin(), phrase.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// Every three-letter piece of the phrase, each a word of the query: the
// index keeps no positions, so the pieces are asked for each on its own.
std::string full_text_pieces(const std::string& phrase) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at + 3 <= phrase.size(); ++at) {
        std::string piece = phrase.substr(at, 3);
        std::transform(piece.begin(), piece.end(), piece.begin(), [](char c) {
            return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        });
        if (std::find(pieces.begin(), pieces.end(), piece) == pieces.end()) {
            pieces.push_back(piece);
        }
    }
    std::string query;
    for (const std::string& piece : pieces) {
        query += query.empty() ? "\"" : " AND \"";
        for (const char c : piece) {
            query += c == '"' ? std::string("\"\"") : std::string(1, c);
        }
        query += "\"";
    }
    return query;
}

// The phrase as a condition of its own beside the rest of the filter, so
// that the file can be read either way round: along the order's index with
// each task checked, or from the tasks the full-text index finds. The
// pieces are bound before the phrase, so that a statement that leaves the
// index out still names the last value.
TaskQuery::Phrase phrase_condition(Conditions& conditions, const FilterSpec& filter) {
    TaskQuery::Phrase result;
    const bool in_text = filter.phrase_place != PhrasePlace::notes;
    const bool in_notes = filter.phrase_place != PhrasePlace::text;
    std::string text_found;
    std::string notes_found;
    if (full_text_answers(filter.phrase)) {
        const std::string pieces = conditions.value(full_text_pieces(filter.phrase));
        const auto words = [&pieces](const std::string& table) {
            return "SELECT rowid AS found_id FROM " + table + " WHERE " + table + " MATCH " +
                   pieces;
        };
        if (in_text) {
            text_found = words("text_words");
        }
        if (in_notes) {
            notes_found = words("note_words");
        }
        // An IN list holds each task once: no UNION's own set to make.
        result.found =
            "id IN (" + text_found + (in_text && in_notes ? " UNION ALL " : "") + notes_found + ")";
    }
    const std::string phrase = conditions.value(filter.phrase);
    const std::string match_case = conditions.value(std::int64_t{filter.match_case ? 1 : 0});
    const std::string text_holds = "holds_phrase(text, " + phrase + ", " + match_case + ")";
    const std::string notes_hold =
        "holds_phrase(coalesce((SELECT body FROM notes WHERE task_id = tasks.id), ''), " + phrase +
        ", " + match_case + ")";
    if (in_text && in_notes) {
        result.check = "(" + text_holds + " OR " + notes_hold + ")";
    } else {
        result.check = in_text ? text_holds : notes_hold;
    }
    // Each task in one source alone: the text's set takes the tasks whose
    // text holds the phrase, the notes' set the others.
    if (!text_found.empty()) {
        result.sources.push_back({text_found, text_holds});
    }
    if (!notes_found.empty()) {
        result.sources.push_back(
            {notes_found, in_text ? "NOT " + text_holds + " AND " + notes_hold : notes_hold});
    }
    return result;
}

}  // namespace

TaskQuery list_query(const SortSpec& sort, const FilterSpec& given, Date today) {
    TaskQuery query;
    query.order.push_back("finished");  // open tasks first, in any order
    for (const SortKey& key : normalized(sort).keys) {
        query.order.push_back(sort_column(key));
    }
    const FilterSpec filter = normalized(given);
    Conditions conditions(query);
    if (filter.status == StatusFilter::open) {
        conditions.add("done IS NULL");
    } else if (filter.status == StatusFilter::finished) {
        conditions.add("done IS NOT NULL");
    }
    const std::string status_alone = query.where;
    if (filter.priority != PriorityFilter::any) {
        conditions.add(std::string(filter.priority == PriorityFilter::or_higher ? "priority <= "
                                                                                : "priority >= ") +
                       conditions.value(std::int64_t{filter.priority_bound}));
    }
    if (const auto range = due_range(filter, today)) {
        conditions.add("due BETWEEN " + conditions.value(to_iso(range->first)) + " AND " +
                       conditions.value(to_iso(range->last)));
    }
    if (filter.repeat == RepeatFilter::repeating) {
        conditions.add("repeat <> ''");
    } else if (filter.repeat == RepeatFilter::not_repeating) {
        conditions.add("coalesce(repeat, '') = ''");
    }
    if (!filter.categories.empty()) {
        std::string list;
        for (const std::string& category : filter.categories) {
            list +=
                (list.empty() ? "" : ", ") + ("sort_key_up(" + conditions.value(category) + ")");
        }
        conditions.add("category_up IN (" + list + ")");
    }
    if (!filter.phrase.empty()) {
        TaskQuery::Phrase phrase = phrase_condition(conditions, filter);
        phrase.others = query.where;
        if (!phrase.found.empty()) {
            conditions.add(phrase.found);
        }
        conditions.add(phrase.check);
        query.phrase = std::move(phrase);
    }
    if (query.where == status_alone) {
        query.whole = filter.status == StatusFilter::open       ? std::pair(0, 0)
                      : filter.status == StatusFilter::finished ? std::pair(1, 1)
                                                                : std::pair(0, 1);
    }
    return query;
}

}  // namespace tracker
