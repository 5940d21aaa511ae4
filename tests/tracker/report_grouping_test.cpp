// The reports that group their tasks (by category, by priority) read the
// task file once, grouped by the column first: against the list report of
// the same sort and filter grouped in memory, each task with the lines the
// list gives it, for categories spelt two ways, with letters beyond ASCII,
// none, the same texts in several of them, and finished occurrences of a
// repeating task (counted once, by the task itself).

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tracker/task_file_fixture.h"
#include "tracker/reports/report.h"
#include "tracker/rules/task_rules.h"
#include "tracker/view/spec_text.h"
#include "tracker/view/task_view.h"

namespace {

using tracker::FilterSpec;
using tracker::ReadyReport;
using tracker::SortField;
using tracker::SortSpec;
using tracker::Task;
using tracker::TaskId;

constexpr tracker::Date today = tracker_test::day_one;

// The tasks point into the fixture's tasks_, so a group is good only until that vector is filled
// again.
struct Group {
    std::string heading;
    std::vector<const Task*> tasks;
};

// Builds one task file with awkward data, then checks the grouped reports against groups made here
// from the same tasks. The expected lines of a task are taken from the list report, so the test
// covers grouping, order, headings and counts and leaves the layout of a task's own lines to other
// tests.
class ReportGroupingTest : public tracker_test::TaskFileTest {
protected:
    void SetUp() override {
        auto store = open_store(today);
        // A fixed seed repeats the same tasks on each run with a given standard library. Another
        // library's distribution may draw different ones, so nothing below relies on particular
        // values.
        std::mt19937 random(11);
        const auto number = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        // Five texts over 80 tasks force many ties, some differing only in letter case, so the
        // order among equal tasks is tested too.
        const std::vector<std::string> texts = {"Call the roofer", "call the ROOFER",
                                                "\u00c9t\u00e9 plans", "Pay", "pay"};
        const std::vector<std::string> categories = {"", "HOUSE", "\u00c9T\u00c9", "\u00d6L",
                                                     "CAR"};
        for (int i = 0; i < 80; ++i) {
            Task task;
            task.text = texts[static_cast<std::size_t>(number(0, 4))];
            task.priority = number(1, 9);
            task.category = categories[static_cast<std::size_t>(number(0, 4))];
            // Draws 0 to 6 out of 0 to 9 give a due date, about seven tasks in ten. The draw for
            // done is separate, so all four combinations can occur.
            if (number(0, 9) < 7) {
                task.due = tracker::add_days(today, number(-20, 20));
            }
            if (number(0, 9) < 3) {
                task.done = tracker::add_days(today, number(-20, 0));
            }
            store->add(task);
        }
        // The store is closed before the file is changed beneath it and opened again only after
        // the last statement.
        store.reset();
        // As an older file or another program spells them: one category in
        // small letters on some of its tasks; finished occurrences of a
        // repeating task.
        tracker_test::RawDatabase raw(file_);
        raw.execute(
            "UPDATE tasks SET category = '\u00e9t\u00e9' WHERE category = '\u00c9T\u00c9'"
            " AND id % 3 = 0");
        // This has to come before the series update. Task 2 has an even id, so if it were still
        // finished it would be made an occurrence of itself; clearing done first keeps it as the
        // open task the occurrences belong to.
        raw.execute(
            "UPDATE tasks SET repeat = 'FREQ=WEEKLY', due = '2026-03-09', done = NULL"
            " WHERE id = 2");
        raw.execute("UPDATE tasks SET series = 2 WHERE done IS NOT NULL AND id % 2 = 0");
        store_ = open_store(today);
    }

    tracker::ReportBody report(ReadyReport which, const SortSpec& sort, const FilterSpec& filter) {
        tracker::ReportRequest request;
        request.report = which;
        request.sort = sort;
        request.filter = filter;
        // The ids let list_lines tell which task a line belongs to.
        request.with_ids = true;
        return tracker::make_report(*store_, request, {today, tracker::DateFormat::iso});
    }

    // Each task's lines in the list report, which begin with its id.
    std::map<TaskId, std::vector<std::string>> list_lines(const SortSpec& sort,
                                                          const FilterSpec& filter) {
        std::map<TaskId, std::vector<std::string>> lines;
        TaskId task = 0;
        for (const std::string& line : report(ReadyReport::list, sort, filter).lines) {
            // A line with something in the first or fifth column starts a new task, which catches
            // an id at either edge of the field, "7    " or "    7". A line blank in both
            // continues the task before it, such as wrapped text.
            if (line[0] != ' ' || line[4] != ' ') {
                task = std::stoll(line.substr(0, 5));
            }
            lines[task].push_back(line);
        }
        return lines;
    }

    // The listed tasks that `in_report` keeps, grouped in memory by
    // `group_of` (groups in its order, each in the list's).
    template <typename Key>
    std::vector<Group> plain_groups(const SortSpec& sort, const FilterSpec& filter,
                                    const std::function<bool(const Task&)>& in_report,
                                    const std::function<Key(const Task&)>& group_of,
                                    const std::function<std::string(const Task&)>& heading) {
        // The map's key order becomes the order of the groups, while each group's tasks stay in
        // the order compute_view gives them.
        std::map<Key, Group> groups;
        for (const std::size_t position : tracker::compute_view(tasks_, sort, filter, today)) {
            const Task& task = tasks_[position];
            if (in_report(task)) {
                Group& group = groups[group_of(task)];
                // The first task listed names the group. Where a category is spelt two ways, the
                // heading therefore depends on the sort in use.
                if (group.tasks.empty()) {
                    group.heading = heading(task);
                }
                group.tasks.push_back(&task);
            }
        }
        std::vector<Group> result;
        for (auto& [key, group] : groups) {
            result.push_back(std::move(group));
        }
        return result;
    }

    void expect_grouped_like_the_list(const SortSpec& sort, const FilterSpec& filter) {
        const std::string name =
            "sort " + tracker::sort_to_text(sort) + ", filter " + tracker::filter_to_text(filter);
        // Read before any group is made, since the groups keep pointers into this vector.
        tasks_ = store_->all_tasks();
        auto lines = list_lines(sort, filter);
        const auto counted = [](std::size_t count) {
            return std::to_string(count) + (count == 1 ? " task" : " tasks");
        };

        std::vector<std::string> expected;
        std::size_t total = 0;
        std::size_t total_open = 0;
        // Finished occurrences of a repeating task are left out, while a finished task that
        // belongs to no series still counts.
        for (const Group& group : plain_groups<std::pair<bool, std::string>>(
                 sort, filter, [](const Task& task) { return task.series == 0 || !task.is_done(); },
                 [](const Task& task) {
                     // False sorts before true, so the group without a category comes last. The
                     // key brings the two spellings of one category into a single group.
                     return std::pair(task.category.empty(), tracker::category_key(task.category));
                 },
                 [](const Task& task) {
                     return task.category.empty() ? std::string("(no category)") : task.category;
                 })) {
            expected.push_back(group.heading);
            std::size_t open = 0;
            for (const Task* task : group.tasks) {
                expected.insert(expected.end(), lines[task->id].begin(), lines[task->id].end());
                open += task->is_done() ? 0u : 1u;
            }
            // Three tasks with one open give "3 tasks: 1 open, 2 finished"; a group of one reads
            // "1 task".
            expected.push_back("     " + counted(group.tasks.size()) + ": " + std::to_string(open) +
                               " open, " + std::to_string(group.tasks.size() - open) + " finished");
            expected.emplace_back();
            total += group.tasks.size();
            total_open += open;
        }
        // This line is expected even when the filter keeps nothing, and then stands alone with
        // zero counts.
        expected.push_back("All categories: " + counted(total) + ": " + std::to_string(total_open) +
                           " open, " + std::to_string(total - total_open) + " finished");
        EXPECT_EQ(report(ReadyReport::by_category, sort, filter).lines, expected) << name;

        expected.clear();
        // Only open tasks are grouped here, under ascending priority numbers. Unlike the category
        // report, there is no split into open and finished and no closing total.
        for (const Group& group : plain_groups<int>(
                 sort, filter, [](const Task& task) { return !task.is_done(); },
                 [](const Task& task) { return task.priority; },
                 [](const Task& task) { return "Priority " + std::to_string(task.priority); })) {
            expected.push_back(group.heading);
            for (const Task* task : group.tasks) {
                expected.insert(expected.end(), lines[task->id].begin(), lines[task->id].end());
            }
            expected.push_back("     " + counted(group.tasks.size()));
            expected.emplace_back();
        }
        EXPECT_EQ(report(ReadyReport::by_priority, sort, filter).lines, expected) << name;
    }

    std::unique_ptr<tracker::TaskStore> store_;
    std::vector<Task> tasks_;
};

TEST_F(ReportGroupingTest, GroupsAsTheListGroupedInMemory) {
    FilterSpec open;
    open.status = tracker::StatusFilter::open;
    FilterSpec houses;
    // Small letters on purpose: the file holds HOUSE in capitals and the other category in both
    // spellings.
    houses.categories = {"house", "\u00e9t\u00e9"};
    FilterSpec word;
    // Found inside "roofer" and, in other letter case, inside "ROOFER".
    word.phrase = "roof";
    const SortSpec by_text_down{{{SortField::text, true}}};
    // The category is also a sort key here, descending and second, while the report still puts its
    // groups in ascending order.
    const SortSpec by_due_then_category{{{SortField::due, false}, {SortField::category, true}}};
    const SortSpec by_done{{{SortField::done, true}}};
    // Four sorts by four filters make 16 combinations, each checked for both grouped reports. The
    // combination's name is printed with a failure.
    for (const SortSpec& sort :
         {tracker::default_sort(), by_text_down, by_due_then_category, by_done}) {
        for (const FilterSpec& filter : {FilterSpec{}, open, houses, word}) {
            expect_grouped_like_the_list(sort, filter);
        }
    }
}

}  // namespace
