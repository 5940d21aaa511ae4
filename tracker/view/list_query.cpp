#include "view/list_query.h"

#include <algorithm>
#include <string>

#include "console/text/code_page_437.h"
#include "view/task_view.h"

namespace tracker {

namespace {

// The sort key as the file's indexes hold it: dates as day numbers and
// priorities turned round in columns of their own, texts in the list's
// collation either way round; the missing value last in every one.
SortColumn sort_column(const SortKey& key) {
    const bool down = key.descending;
    switch (key.field) {
        case SortField::priority:
            return {down ? "priority_down" : "priority", ""};
        case SortField::due:
            return {down ? "due_down" : "due_up", ""};
        case SortField::done:
            return {down ? "done_down" : "done_up", ""};
        case SortField::category:
            return {"category", down ? "fold_desc_last" : "fold_last"};
        case SortField::text:
            return {"text", down ? "fold_desc_last" : "fold_last"};
    }
    return {"id", ""};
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

// The full-text index holds three-letter pieces, folded as SQLite folds
// letters: it answers for a phrase of three or more plain ASCII characters,
// whose folding agrees with the list's, a set of tasks that holds every task
// the phrase is in.
bool full_text_answers(const std::string& phrase) {
    return phrase.size() >= 3 &&
           std::all_of(phrase.begin(), phrase.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

std::string full_text_phrase(const std::string& phrase) {
    std::string quoted = "\"";
    for (const char c : phrase) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

void add_phrase(Conditions& conditions, const FilterSpec& filter) {
    const std::string phrase = conditions.value(console::utf8_from_code_page_437(filter.phrase));
    const std::string match_case = conditions.value(std::int64_t{filter.match_case ? 1 : 0});
    if (full_text_answers(filter.phrase)) {
        const char* columns = filter.phrase_place == PhrasePlace::text    ? "text : "
                              : filter.phrase_place == PhrasePlace::notes ? "notes : "
                                                                          : "";
        conditions.add("id IN (SELECT rowid FROM task_words WHERE task_words MATCH " +
                       conditions.value(std::string(columns) + full_text_phrase(filter.phrase)) +
                       ")");
    }
    const std::string in_text = "holds_phrase(text, " + phrase + ", " + match_case + ")";
    const std::string in_notes =
        "holds_phrase(coalesce((SELECT body FROM notes WHERE task_id = tasks.id), ''), " + phrase +
        ", " + match_case + ")";
    switch (filter.phrase_place) {
        case PhrasePlace::text:
            conditions.add(in_text);
            break;
        case PhrasePlace::notes:
            conditions.add(in_notes);
            break;
        case PhrasePlace::text_or_notes:
            conditions.add("(" + in_text + " OR " + in_notes + ")");
            break;
    }
}

}  // namespace

TaskQuery list_query(const SortSpec& sort, const FilterSpec& given, Date today) {
    TaskQuery query;
    query.order.push_back({"finished", ""});  // open tasks first, in any order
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
    if (filter.priority != PriorityFilter::any) {
        conditions.add(std::string(filter.priority == PriorityFilter::or_higher ? "priority <= "
                                                                                : "priority >= ") +
                       conditions.value(std::int64_t{filter.priority_bound}));
    }
    if (const auto range = due_range(filter, today)) {
        conditions.add("due BETWEEN " + conditions.value(to_iso(range->first)) + " AND " +
                       conditions.value(to_iso(range->last)));
    }
    if (!filter.categories.empty()) {
        std::string list;
        for (const std::string& category : filter.categories) {
            list += (list.empty() ? "" : ", ") +
                    conditions.value(console::utf8_from_code_page_437(category));
        }
        conditions.add("category COLLATE fold_last IN (" + list + ")");
    }
    if (!filter.phrase.empty()) {
        add_phrase(conditions, filter);
    }
    return query;
}

}  // namespace tracker
