// For random task sets and random sort orders and filters, the view equals a
// reference worked out the plainest way: each condition checked on its own
// terms, and the order made by stable sorts from the last key to the first.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tracker/rules/unicode_text.h"
#include "tracker/view/spec_text.h"
#include "tracker/view/task_view.h"

namespace {

using tracker::Date;
using tracker::DueFilter;
using tracker::FilterSpec;
using tracker::PhrasePlace;
using tracker::PriorityFilter;
using tracker::SortField;
using tracker::SortKey;
using tracker::SortSpec;
using tracker::StatusFilter;
using tracker::Task;
using tracker::TaskId;

// Short words that fold into each other, and long ones that share their first
// fifteen bytes or more, so that ties past any prefix are compared too.
const std::vector<std::string> words = {"roof",
                                        "ROOF",
                                        "Tax",
                                        "tax",
                                        "caf\u00c9",
                                        "CAF\u00e9",
                                        "b",
                                        "B",
                                        "a b",
                                        "ab",
                                        "\u00c4",
                                        "\u00e4",
                                        "stra\u00dfe",
                                        "STRASSE",
                                        "Call the roofer for",
                                        "call the ROOFER",
                                        "Call the roofer for an estimate",
                                        "Call the roofer"};
// The empty category must stay at index 0, because filter() draws from index 1 to keep it out of
// the filters while tasks() may still pick it.
const std::vector<std::string> category_pool = {"",
                                                "HOUSE",
                                                "house",
                                                "Money",
                                                "CAR",
                                                "\u00c7AFE",
                                                "\u00e7afe",
                                                "A long category name",
                                                "a LONG category"};

// Draws all random data from one engine, so a seed fixes a whole case as long as the calls come in
// the same order. Adding or moving a draw changes everything drawn after it. The standard leaves
// distributions and shuffles to the library, so a seed need not give the same case on another one.
class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return number(1, 100) <= percent; }
    // The pool must not be empty, as the distribution needs its low bound to be no greater than
    // its high one. The result refers into the pool and lives as long as the pool does.
    template <typename T>
    const T& pick(const std::vector<T>& pool) {
        return pool[static_cast<std::size_t>(number(0, static_cast<int>(pool.size()) - 1))];
    }

    // Forty days either way reach past the current week and month on both sides, yet stay close
    // enough for dates to fall inside them often.
    Date date_near(Date today) { return tracker::add_days(today, number(-40, 40)); }

    // Makes 0 to 60 tasks, so the empty list is tried as well. About 30 in 100 have no due date
    // and about 30 in 100 are finished.
    std::vector<Task> tasks(Date today) {
        std::vector<Task> result(static_cast<std::size_t>(number(0, 60)));
        // Twice as many ids as tasks are numbered from 1, shuffled, and the first ones used. Ids
        // are thus unique but have gaps and do not follow positions: three tasks get three of the
        // ids 1 to 6. Code that mixed up ids and positions would be caught.
        std::vector<TaskId> ids(result.size() * 2);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            ids[i] = static_cast<TaskId>(i + 1);
        }
        std::shuffle(ids.begin(), ids.end(), random_);
        for (std::size_t i = 0; i < result.size(); ++i) {
            Task& task = result[i];
            task.id = ids[i];
            task.text = pick(words) + " " + pick(words);
            task.priority = number(1, 9);
            task.category = pick(category_pool);
            if (chance(70)) {
                task.due = date_near(today);
            }
            if (chance(30)) {
                task.done = date_near(today);
            }
        }
        return result;
    }

    // May return no keys, which stands for the default order, or name the same field twice. A
    // repeated field changes nothing, since the later key sees only tasks that already tie on it.
    SortSpec sort() {
        SortSpec made;
        const int count = number(0, 3);
        for (int i = 0; i < count; ++i) {
            // The cast covers the five fields handled in reference_compare and relies on their
            // numbers being 0 to 4.
            made.keys.push_back(SortKey{static_cast<SortField>(number(0, 4)), chance(50)});
        }
        return made;
    }

    // Each condition is drawn on its own, so a filter may combine several or have none at all.
    FilterSpec filter(Date today) {
        FilterSpec made;
        if (chance(30)) {
            // Names are drawn independently, so a filter can hold one category twice, also in
            // different capitals.
            for (int i = number(1, 3); i > 0; --i) {
                made.categories.push_back(category_pool[static_cast<std::size_t>(
                    number(1, static_cast<int>(category_pool.size()) - 1))]);  // never ""
            }
        }
        // Both dates are set whichever kind is drawn and may come in either order. Kinds that take
        // no dates must ignore them, and between must accept a backwards range.
        if (chance(50)) {
            made.due = static_cast<DueFilter>(number(1, 4));
            made.due_from = date_near(today);
            made.due_to = date_near(today);
        }
        if (chance(40)) {
            made.status = static_cast<StatusFilter>(number(1, 2));
        }
        if (chance(40)) {
            made.priority = static_cast<PriorityFilter>(number(1, 2));
            made.priority_bound = number(1, 9);
        }
        // The phrase comes from the same words as the task texts, so matches are common enough to
        // test both outcomes.
        if (chance(40)) {
            made.phrase = pick(words);
            made.phrase_place = static_cast<PhrasePlace>(number(0, 2));
            made.match_case = chance(50);
        }
        return made;
    }

    // Stands in for the answer of a notes search. It is drawn without regard to the filter, so ids
    // also arrive when there is no phrase or the place is text, and must then have no effect.
    std::vector<TaskId> some_ids(const std::vector<Task>& tasks) {
        std::vector<TaskId> ids;
        for (const Task& task : tasks) {
            if (chance(20)) {
                ids.push_back(task.id);
            }
        }
        // The order of the matches must not matter to the view, so they are not handed over in
        // task order.
        std::shuffle(ids.begin(), ids.end(), random_);
        return ids;
    }

private:
    std::mt19937 random_;
};

// Returns false at the first condition that fails, so a task passes when every condition that is
// set holds.
bool reference_passes(const Task& task, const FilterSpec& filter, Date today,
                      const std::set<TaskId>& notes_matches) {
    if (filter.status == StatusFilter::open && task.done) {
        return false;
    }
    if (filter.status == StatusFilter::finished && !task.done) {
        return false;
    }
    if (filter.priority == PriorityFilter::or_higher && task.priority > filter.priority_bound) {
        return false;
    }
    if (filter.priority == PriorityFilter::or_lower && task.priority < filter.priority_bound) {
        return false;
    }
    // A task without a due date fails every due condition, whatever its kind.
    if (filter.due != DueFilter::any) {
        if (!task.due) {
            return false;
        }
        const Date due = *task.due;
        const int offset = tracker::days_between(today, due);
        // weekday counts from Monday as 0, so this is the offset of the week's Monday from today.
        // On a Thursday it is -3, and the week runs from offset -3 to 3.
        const int monday = -tracker::weekday(today);
        const bool passes =
            (filter.due == DueFilter::today && due == today) ||
            (filter.due == DueFilter::this_week && offset >= monday && offset <= monday + 6) ||
            (filter.due == DueFilter::this_month && due.year == today.year &&
             due.month == today.month) ||
            (filter.due == DueFilter::between && std::min(filter.due_from, filter.due_to) <= due &&
             due <= std::max(filter.due_from, filter.due_to));
        if (!passes) {
            return false;
        }
    }
    // One matching name is enough. The generated filters never name the empty category, so a task
    // without one fails here whenever categories are set.
    if (!filter.categories.empty()) {
        bool any = false;
        for (const std::string& category : filter.categories) {
            any = any || tracker::case_folded(category) == tracker::case_folded(task.category);
        }
        if (!any) {
            return false;
        }
    }
    if (!filter.phrase.empty()) {
        // Text and phrase must be folded together: a folded "roof" would not be found in an
        // unfolded "ROOF".
        const std::string text = filter.match_case ? task.text : tracker::case_folded(task.text);
        const std::string phrase =
            filter.match_case ? filter.phrase : tracker::case_folded(filter.phrase);
        const bool in_text =
            filter.phrase_place != PhrasePlace::notes && text.find(phrase) != std::string::npos;
        // match_case plays no part here, because the ids already hold the outcome of the notes
        // search.
        const bool in_notes =
            filter.phrase_place != PhrasePlace::text && notes_matches.count(task.id) > 0;
        if (!in_text && !in_notes) {
            return false;
        }
    }
    return true;
}

// Negative, zero or positive, the missing value last whichever the direction.
int reference_compare(const Task& a, const Task& b, const SortKey& key) {
    const int sign = key.descending ? -1 : 1;
    auto dates = [&](const std::optional<Date>& x, const std::optional<Date>& y) {
        if (!x && !y) {
            return 0;
        }
        // The sign is left out on purpose of the result: with one date missing, the task that has
        // it comes first in both directions.
        if (!x || !y) {
            return x ? -1 : 1;
        }
        return *x == *y ? 0 : (*x < *y ? -sign : sign);
    };
    switch (key.field) {
        case SortField::priority:
            // Generated priorities run from 1 to 9, so the difference stays between -8 and 8 and
            // cannot overflow.
            return sign * (a.priority - b.priority);
        case SortField::due:
            return dates(a.due, b.due);
        case SortField::done:
            return dates(a.done, b.done);
        case SortField::category: {
            if (a.category.empty() || b.category.empty()) {
                // An empty category gives 1 against a filled one and so sorts after it, again
                // without the sign. Two empty ones give 0 and leave the tie to the other keys.
                return static_cast<int>(a.category.empty()) - static_cast<int>(b.category.empty());
            }
            const std::string x = tracker::case_folded(a.category);
            const std::string y = tracker::case_folded(b.category);
            return x == y ? 0 : (x < y ? -sign : sign);
        }
        case SortField::text: {
            const std::string x = tracker::case_folded(a.text);
            const std::string y = tracker::case_folded(b.text);
            return x == y ? 0 : (x < y ? -sign : sign);
        }
    }
    return 0;
}

// Takes the sort by value because it fills in the default keys when there are none.
std::vector<TaskId> reference_view(const std::vector<Task>& tasks, SortSpec sort,
                                   const FilterSpec& filter, Date today,
                                   const std::vector<TaskId>& notes_matches) {
    const std::set<TaskId> in_notes(notes_matches.begin(), notes_matches.end());
    std::vector<Task> shown;
    for (const Task& task : tasks) {
        if (reference_passes(task, filter, today, in_notes)) {
            shown.push_back(task);
        }
    }
    if (sort.keys.empty()) {
        sort.keys = {{SortField::priority, false}, {SortField::due, false}};
    }
    // Lays down id order first. The sorts that follow are stable, so tasks that tie on every key
    // end up in id order. Ids are unique, so this first sort need not be stable.
    std::sort(shown.begin(), shown.end(), [](const Task& a, const Task& b) { return a.id < b.id; });
    // The first key is applied last and so weighs most. For category then due, tasks are put in
    // due order, then grouped by category, and keep their due order within a group.
    for (auto key = sort.keys.rbegin(); key != sort.keys.rend(); ++key) {
        std::stable_sort(shown.begin(), shown.end(), [&](const Task& a, const Task& b) {
            return reference_compare(a, b, *key) < 0;
        });
    }
    // Comes after all the keys so that it outranks them: open tasks go first, and within each
    // group the order reached so far is kept.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Task& a, const Task& b) { return !a.done && b.done; });
    std::vector<TaskId> ids;
    for (const Task& task : shown) {
        ids.push_back(task.id);
    }
    return ids;
}

// Turns positions into ids, so the result can be compared with the reference, which sorts copies
// of the tasks.
std::vector<TaskId> view_ids(const std::vector<Task>& tasks, const SortSpec& sort,
                             const FilterSpec& filter, Date today,
                             const std::vector<TaskId>& notes_matches) {
    std::vector<TaskId> ids;
    for (const std::size_t position :
         tracker::compute_view(tasks, sort, filter, today, notes_matches)) {
        ids.push_back(tasks[position].id);
    }
    return ids;
}

// Stops at the first seed that differs and prints it with the sort and filter as text, which is
// enough to run that case again.
TEST(ViewProperty, EqualsThePlainReference) {
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        Generator generate(seed);
        const Date today = generate.date_near(Date{1986, 3, 13});
        const auto tasks = generate.tasks(today);
        const SortSpec sort = generate.sort();
        const FilterSpec filter = generate.filter(today);
        const auto notes_matches = generate.some_ids(tasks);
        ASSERT_EQ(view_ids(tasks, sort, filter, today, notes_matches),
                  reference_view(tasks, sort, filter, today, notes_matches))
            << "seed " << seed << ": sort " << tracker::sort_to_text(sort) << ", filter "
            << tracker::filter_to_text(filter);
    }
}

// Checks against the normalized form because the text does not keep every detail, such as the
// order of a backwards range. A refused text reads as nullopt, which equals no spec and so fails
// too. No tasks are drawn here, so a seed gives other sorts and filters than in the test above.
TEST(ViewProperty, SortAndFilterComeBackFromTheirTextUnchanged) {
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        Generator generate(seed);
        const Date today = generate.date_near(Date{2024, 2, 14});
        const SortSpec sort = generate.sort();
        const FilterSpec filter = generate.filter(today);
        EXPECT_EQ(tracker::sort_from_text(tracker::sort_to_text(sort)), tracker::normalized(sort))
            << "seed " << seed;
        EXPECT_EQ(tracker::filter_from_text(tracker::filter_to_text(filter)),
                  tracker::normalized(filter))
            << "seed " << seed;
    }
}

}  // namespace
