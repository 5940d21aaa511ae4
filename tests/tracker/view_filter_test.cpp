/*
 * Checks compute_view against one fixed list of eight tasks, and with it the helpers due_range and
 * row_of_task. Small builders make filters that mostly set a single condition, and a table pairs a
 * filter with a day and the ids it should let through. One parameterized test runs that table and
 * sorts the ids before comparing, so it judges filtering alone, while the SortOrder tests keep the
 * order the view gives. A view holds positions in the task list rather than ids, so the tests look
 * the ids up first. The day is passed in, which keeps the results independent of the clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tracker/view/task_view.h"

namespace {

using tracker::Date;
using tracker::DueFilter;
using tracker::FilterSpec;
using tracker::PhrasePlace;
using tracker::PriorityFilter;
using tracker::StatusFilter;
using tracker::Task;
using tracker::TaskId;

// Without a done date the task is open. In the list below only task 6 passes one, which makes it
// the single finished task.
Task task(TaskId id, std::string text, int priority, std::string category, std::optional<Date> due,
          std::optional<Date> done = std::nullopt) {
    Task t;
    t.id = id;
    t.text = std::move(text);
    t.priority = priority;
    t.category = std::move(category);
    t.due = due;
    t.done = done;
    return t;
}

// Thursday 07/31/86 closes July; its week runs Monday 07/28 to Sunday 08/03.
const std::vector<Task> tasks = {
    task(1, "Call the ROOFER", 1, "HOUSE", Date{1986, 7, 31}),
    task(2, "Quarterly tax payments", 3, "money", Date{1986, 8, 1}),
    task(3, "Inspection sticker", 4, "Car", Date{1986, 7, 28}),
    task(4, "Order seed potatoes", 7, "house", Date{1986, 8, 3}),
    task(5, "Finish the library book", 9, "READING", std::nullopt),
    task(6, "Renew the insurance", 5, "MONEY", Date{1986, 7, 27}, Date{1986, 7, 26}),
    task(7, "caf\x90 order", 2, "", Date{1986, 8, 4}),
    task(8, "Leap day", 6, "CAR", Date{1988, 2, 29}),
};

// Calls for kinds other than between leave both dates at Date{}. The other conditions keep their
// defaults, which let every task through, so a case tests the due condition alone.
FilterSpec due(DueFilter kind, Date from = {}, Date to = {}) {
    FilterSpec filter;
    filter.due = kind;
    filter.due_from = from;
    filter.due_to = to;
    return filter;
}

FilterSpec status(StatusFilter kind) {
    FilterSpec filter;
    filter.status = kind;
    return filter;
}

// Priority 1 is the most urgent, so "higher" means a smaller number. With bound 3, or_higher lets
// through 1, 2 and 3; with bound 7, or_lower lets through 7, 8 and 9.
FilterSpec priority(PriorityFilter kind, int bound) {
    FilterSpec filter;
    filter.priority = kind;
    filter.priority_bound = bound;
    return filter;
}

FilterSpec categories(std::vector<std::string> names) {
    FilterSpec filter;
    filter.categories = std::move(names);
    return filter;
}

FilterSpec phrase(std::string words, PhrasePlace place, bool match_case) {
    FilterSpec filter;
    filter.phrase = std::move(words);
    filter.phrase_place = place;
    filter.match_case = match_case;
    return filter;
}

// Joins four conditions that must hold together. Of the two house tasks, task 4 is due 08/03 with
// priority 7 and drops out in July, while task 1, due 07/31 with priority 1, stays.
FilterSpec open_house_this_month_priority_3_or_higher() {
    FilterSpec filter = categories({"house"});
    filter.due = DueFilter::this_month;
    filter.status = StatusFilter::open;
    filter.priority = PriorityFilter::or_higher;
    filter.priority_bound = 3;
    return filter;
}

// One row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters, digits and underscores.
struct FilterCase {
    const char* name;
    FilterSpec filter;
    Date today;
    std::vector<TaskId> notes_matches;  // what the task file answers for the phrase
    std::vector<TaskId> shown;          // in id order
};

// GoogleTest finds this by argument-dependent lookup and prints the name when a case fails,
// instead of the bytes of the struct.
void PrintTo(const FilterCase& c, std::ostream* out) {
    *out << c.name;
}

// The last day of July falls in mid-week, so week and month give different answers: task 2, due
// 08/01, is in this week but not this month, and task 6, due 07/27, is in this month but not this
// week.
const Date thursday{1986, 7, 31};

// The due cases sit on the edges of a range: 07/27 and 08/04 lie one day outside the week of 07/28
// to 08/03. Finished task 6 still appears in the month case, because a due filter does not look at
// the status.
const FilterCase filter_cases[] = {
    {"NoFilterShowsEveryTask", {}, thursday, {}, {1, 2, 3, 4, 5, 6, 7, 8}},
    // Due
    {"DueTodayOnlyToday", due(DueFilter::today), thursday, {}, {1}},
    {"DueTodayJustAfterMidnightIsTheNextDay", due(DueFilter::today), Date{1986, 8, 1}, {}, {2}},
    {"DueTodayNothingDue", due(DueFilter::today), Date{1986, 7, 30}, {}, {}},
    {"ThisWeekAcrossTheMonthEnd", due(DueFilter::this_week), thursday, {}, {1, 2, 3, 4}},
    {"ThisWeekOnItsSunday", due(DueFilter::this_week), Date{1986, 8, 3}, {}, {1, 2, 3, 4}},
    {"ThisWeekOnItsMonday", due(DueFilter::this_week), Date{1986, 7, 28}, {}, {1, 2, 3, 4}},
    {"NextWeekStartsMonday", due(DueFilter::this_week), Date{1986, 8, 4}, {}, {7}},
    {"ThisMonthOnItsLastDay", due(DueFilter::this_month), thursday, {}, {1, 3, 6}},
    {"ThisMonthOnItsFirstDay", due(DueFilter::this_month), Date{1986, 8, 1}, {}, {2, 4, 7}},
    {"ThisMonthLeapFebruary", due(DueFilter::this_month), Date{1988, 2, 1}, {}, {8}},
    {"BetweenBothEndsIncluded",
     due(DueFilter::between, Date{1986, 7, 28}, Date{1986, 8, 1}),
     thursday,
     {},
     {1, 2, 3}},
    {"BetweenTypedBackwards",
     due(DueFilter::between, Date{1986, 8, 1}, Date{1986, 7, 28}),
     thursday,
     {},
     {1, 2, 3}},
    {"BetweenOneDay",
     due(DueFilter::between, Date{1986, 8, 4}, Date{1986, 8, 4}),
     thursday,
     {},
     {7}},
    // Status
    {"OpenOnly", status(StatusFilter::open), thursday, {}, {1, 2, 3, 4, 5, 7, 8}},
    {"FinishedOnly", status(StatusFilter::finished), thursday, {}, {6}},
    // Priority
    {"ThreeOrHigher", priority(PriorityFilter::or_higher, 3), thursday, {}, {1, 2, 7}},
    {"OneOrHigher", priority(PriorityFilter::or_higher, 1), thursday, {}, {1}},
    {"SevenOrLower", priority(PriorityFilter::or_lower, 7), thursday, {}, {4, 5}},
    {"NineOrLower", priority(PriorityFilter::or_lower, 9), thursday, {}, {5}},
    // Categories
    {"OneCategoryAnyCase", categories({"House"}), thursday, {}, {1, 4}},
    {"SeveralCategories", categories({"MONEY", "car"}), thursday, {}, {2, 3, 6, 8}},
    {"UnusedCategory", categories({"TAXES"}), thursday, {}, {}},
    // Word or phrase
    {"PhraseInEitherCase", phrase("roofer", PhrasePlace::text, false), thursday, {}, {1}},
    {"PhraseWithRegardToCapitals", phrase("roofer", PhrasePlace::text, true), thursday, {}, {}},
    {"PhraseInItsOwnCapitals", phrase("ROOFER", PhrasePlace::text, true), thursday, {}, {1}},
    {"PhraseWithCodePageCapitals", phrase("CAF\x82", PhrasePlace::text, false), thursday, {}, {7}},
    {"PhraseInTheMiddleOfAWord", phrase("ORDER", PhrasePlace::text, false), thursday, {}, {4, 7}},
    {"PhraseInNotesOnly", phrase("gutter", PhrasePlace::notes, false), thursday, {5, 6}, {5, 6}},
    {"PhraseInTextOrNotes",
     phrase("order", PhrasePlace::text_or_notes, false),
     thursday,
     {5},
     {4, 5, 7}},
    {"NotesLeftAloneWhenOnlyTextIsAsked",
     phrase("order", PhrasePlace::text, false),
     thursday,
     {5},
     {4, 7}},
    {"PhraseAcrossWords", phrase("the library", PhrasePlace::text, false), thursday, {}, {5}},
    // Combined, as in the catalog's example
    {"OpenHouseThisMonthPriority3OrHigher",
     open_house_this_month_priority_3_or_higher(),
     Date{1986, 7, 15},
     {},
     {1}},
};

class FilterKinds : public testing::TestWithParam<FilterCase> {};

// The ids in notes_matches are handed over ready-made, since a Task here carries no notes to
// search. They count only when the phrase place includes notes: id 5 is passed in two cases for
// "order" and shown in just one of them.
TEST_P(FilterKinds, ShowExactlyTheTasksLetThrough) {
    const FilterCase& c = GetParam();
    const auto view =
        tracker::compute_view(tasks, tracker::default_sort(), c.filter, c.today, c.notes_matches);
    std::vector<TaskId> shown;
    for (const std::size_t position : view) {
        shown.push_back(tasks[position].id);
    }
    // The expected ids are listed in id order, so the order from default_sort has to be undone
    // before the comparison.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, c.shown);
}

// Names the instances after their rows. Without this function GoogleTest would number them, and a
// failure would have to be counted out in the table.
INSTANTIATE_TEST_SUITE_P(Edges, FilterKinds, testing::ValuesIn(filter_cases),
                         [](const testing::TestParamInfo<FilterCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

TEST(DueRange, WeekCutByTheFirstDayStillEndsOnItsSunday) {
    // 01/01/80 is a Tuesday: the week's Monday lies before the first day a
    // task file holds.
    const auto range = tracker::due_range(due(DueFilter::this_week), Date{1980, 1, 2});
    // Stops the test if there is no range, because the next lines dereference the optional.
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, (Date{1980, 1, 1}));
    EXPECT_EQ(range->last, (Date{1980, 1, 6}));
}

// Guards the upper end of the dates: finding the month's last day by stepping to the first of the
// next month would lead into 2080.
TEST(DueRange, LastMonthTheFileHolds) {
    const auto range = tracker::due_range(due(DueFilter::this_month), Date{2079, 12, 5});
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, (Date{2079, 12, 1}));
    EXPECT_EQ(range->last, (Date{2079, 12, 31}));
}

// Uses an empty filter, so every task is present, and leaves the ids in view order. A wrong place
// in the order therefore shows up in the comparison.
std::vector<TaskId> shown_in_order(const tracker::SortSpec& sort) {
    std::vector<TaskId> ids;
    for (const std::size_t position : tracker::compute_view(tasks, sort, FilterSpec{}, thursday)) {
        ids.push_back(tasks[position].id);
    }
    return ids;
}

// The open tasks run through priorities 1, 2, 3, 4, 6, 7 and 9. Finished task 6 has priority 5 and
// would stand between tasks 3 and 8 if its status did not come first.
TEST(SortOrder, DefaultIsMostUrgentFirstWithFinishedTasksLast) {
    EXPECT_EQ(shown_in_order(tracker::default_sort()),
              (std::vector<TaskId>{1, 7, 2, 3, 8, 4, 5, 6}));
}

TEST(SortOrder, CategoryThenDueDateWithinIt) {
    // No category last; CAR before HOUSE whatever the capitals; the finished
    // task after every open one.
    const tracker::SortSpec sort{
        {{tracker::SortField::category, false}, {tracker::SortField::due, false}}};
    EXPECT_EQ(shown_in_order(sort), (std::vector<TaskId>{3, 8, 1, 4, 2, 5, 7, 6}));
}

// Descending reverses the dates but not the place of a missing one: task 5 has no due date and
// still follows task 3, the earliest dated open task.
TEST(SortOrder, DueDateDescendingKeepsTasksWithoutADateLast) {
    const tracker::SortSpec sort{{{tracker::SortField::due, true}}};
    EXPECT_EQ(shown_in_order(sort), (std::vector<TaskId>{8, 7, 4, 2, 1, 3, 5, 6}));
}

// The list starts with id 3 ahead of id 1, so keeping the input order for the tie of "apple" and
// "APPLE" would fail. The tie has to be settled by id.
TEST(SortOrder, TextIgnoresCapitalsAndTiesKeepIdOrder) {
    std::vector<Task> same = {task(3, "apple", 5, "", std::nullopt),
                              task(1, "APPLE", 5, "", std::nullopt),
                              task(2, "Banana", 5, "", std::nullopt)};
    const tracker::SortSpec by_text{{{tracker::SortField::text, false}}};
    const auto view = tracker::compute_view(same, by_text, FilterSpec{}, thursday);
    ASSERT_EQ(view.size(), 3u);
    EXPECT_EQ(same[view[0]].id, 1);
    EXPECT_EQ(same[view[1]].id, 3);
    EXPECT_EQ(same[view[2]].id, 2);
}

// Rows count from zero. The open tasks begin 1, 7, 2, so task 7 is at row 1; finished task 6 is
// filtered out and has no row.
TEST(RowOfTask, FindsTheTaskOrSaysItIsNotShown) {
    const auto view =
        tracker::compute_view(tasks, tracker::default_sort(), status(StatusFilter::open), thursday);
    EXPECT_EQ(tracker::row_of_task(view, tasks, 7), std::optional<std::size_t>(1));
    EXPECT_EQ(tracker::row_of_task(view, tasks, 6), std::nullopt);
}

}  // namespace
