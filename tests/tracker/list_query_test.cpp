// The list read from the task file a window at a time, through its indexes
// and its full-text index, against the plain in-memory sort and filter of
// the same tasks: the same rows in the same order, the same count, and each
// task's row found by its indexed count, for a table of sorts and filters
// and many more made at random.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/tracker/task_file_fixture.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/screens/view_rows.h"
#include "tracker/view/list_query.h"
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

constexpr Date today = tracker_test::day_one;

// Words that fold into each other (letters beyond ASCII among them, and
// those that fold into plain letters only as a pair or from outside ASCII)
// and texts that share long beginnings, so that ties are broken further on.
const std::vector<std::string> words = {"roof",
                                        "ROOF",
                                        "Tax",
                                        "tax",
                                        "caf\u00c9",
                                        "CAF\u00e9",
                                        "b",
                                        "a b",
                                        "ab",
                                        "\u00c4",
                                        "\u00e4",
                                        "roofer",
                                        "Stra\u00dfe",
                                        "STRASSE",
                                        "\u212aiosk",
                                        "\ufb01ling",
                                        "Call the roofer for an estimate",
                                        "call the ROOFER",
                                        "axtax"};
const std::vector<std::string> categories = {"",          "HOUSE",     "house", "Money",
                                             "\u00c7AFE", "\u00e7afe", "CAR"};

class ListQueryTest : public tracker_test::TaskFileTest {
protected:
    void SetUp() override {
        store_ = open_store(today);
        std::mt19937 random(7);
        const auto number = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        const auto pick = [&](const std::vector<std::string>& pool) {
            return pool[static_cast<std::size_t>(number(0, static_cast<int>(pool.size()) - 1))];
        };
        for (int i = 0; i < 90; ++i) {
            Task task;
            task.text = pick(words) + " " + pick(words);
            task.priority = number(1, 9);
            task.category = pick(categories);
            if (number(0, 9) < 7) {
                task.due = tracker::add_days(today, number(-40, 40));
            }
            if (number(0, 9) < 3) {
                task.done = tracker::add_days(today, number(-40, 0));
            }
            if (task.due && number(0, 9) < 2) {
                task.repeat = "FREQ=WEEKLY";
            }
            const Task added = store_->add(task);
            if (number(0, 4) == 0) {
                const std::string body = "Notes: " + pick(words) + "\n" + pick(words);
                ASSERT_EQ(store_->set_notes(added, body), tracker::ChangeOutcome::stored);
                notes_.emplace_back(added.id, body);
            }
        }
    }

    // The tasks whose notes hold the phrase, found by reading every note.
    std::vector<TaskId> plain_notes_matches(const FilterSpec& filter) const {
        std::vector<TaskId> ids;
        for (const auto& [id, body] : notes_) {
            if (tracker::find_phrase(body, filter.phrase, filter.match_case) != std::string::npos) {
                ids.push_back(id);
            }
        }
        return ids;
    }

    std::vector<TaskId> plain_list(const SortSpec& sort, const FilterSpec& filter) {
        const std::vector<Task> tasks = store_->all_tasks();
        std::vector<TaskId> ids;
        for (const std::size_t position :
             tracker::compute_view(tasks, sort, filter, today, plain_notes_matches(filter))) {
            ids.push_back(tasks[position].id);
        }
        return ids;
    }

    // The list as the screen reads it: pages forward from the top, then from
    // the end backwards, then windows here and there. A word filter's list
    // both by the ids its count found and through the file's indexes.
    void expect_same_list(const SortSpec& sort, const FilterSpec& filter) {
        expect_same_list(sort, filter, std::nullopt);
        if (!filter.phrase.empty()) {
            expect_same_list(sort, filter, 0);
        }
    }

    // The list with its own limit on the ids held, or the screen's.
    static tracker::ViewRows view_rows(std::optional<std::size_t> held) {
        return held ? tracker::ViewRows(*held) : tracker::ViewRows();
    }

    void expect_same_list(const SortSpec& sort, const FilterSpec& filter,
                          std::optional<std::size_t> held) {
        const std::string name = "sort " + tracker::sort_to_text(sort) + ", filter " +
                                 tracker::filter_to_text(filter) + (held ? ", no ids held" : "");
        const std::vector<TaskId> expected = plain_list(sort, filter);
        tracker::ViewRows rows = view_rows(held);
        rows.compute(*store_, store_->data_version(), sort, filter, today);
        ASSERT_EQ(rows.size(), expected.size()) << name;
        const auto expected_window = [&](std::size_t first, std::size_t count) {
            const std::size_t end = std::min(expected.size(), first + count);
            return std::vector<TaskId>(expected.begin() + static_cast<std::ptrdiff_t>(first),
                                       expected.begin() + static_cast<std::ptrdiff_t>(end));
        };
        // Read whole, as the command line's list and reports read it: along
        // an index when it lists few tasks, else by the table's order sorted,
        // with each task's notes.
        std::vector<TaskId> listed;
        store_->each_listed(
            tracker::list_query(sort, filter, today), true,
            [&](const Task& task, std::string_view notes) {
                listed.push_back(task.id);
                const auto noted =
                    std::find_if(notes_.begin(), notes_.end(),
                                 [&](const auto& kept) { return kept.first == task.id; });
                EXPECT_EQ(notes, noted == notes_.end() ? "" : tracker::in_nfc(noted->second))
                    << name << ", task " << task.id;
                EXPECT_EQ(task.has_notes, noted != notes_.end()) << name << ", task " << task.id;
            });
        EXPECT_EQ(listed, expected) << name << ", read whole";
        // Written out as text on several threads: each task's text, in the
        // list's order.
        std::vector<std::string> written;
        store_->each_listed_text(
            tracker::list_query(sort, filter, today), true,
            [](const Task& task, std::string_view notes, std::string& text) {
                text += std::to_string(task.id) + ": " + std::string(notes);
            },
            [&](std::string_view text) { written.emplace_back(text); });
        std::vector<std::string> expected_texts;
        for (const TaskId id : expected) {
            const auto noted = std::find_if(notes_.begin(), notes_.end(),
                                            [&](const auto& kept) { return kept.first == id; });
            expected_texts.push_back(std::to_string(id) + ": " +
                                     (noted == notes_.end() ? "" : tracker::in_nfc(noted->second)));
        }
        EXPECT_EQ(written, expected_texts) << name << ", written out";
        constexpr std::size_t page = 7;
        for (std::size_t first = 0; first < expected.size(); first += page) {
            EXPECT_EQ(ids_of(rows.rows(first, page)), expected_window(first, page))
                << name << ", forward from row " << first;
        }
        for (std::size_t first = expected.size(); first > 0;) {
            first = first > page ? first - page : 0;
            EXPECT_EQ(ids_of(rows.rows(first, page)), expected_window(first, page))
                << name << ", backward from row " << first;
        }
        for (const std::size_t first : {std::size_t{3}, std::size_t{40}, std::size_t{11}}) {
            if (first < expected.size()) {
                EXPECT_EQ(ids_of(rows.rows(first, page)), expected_window(first, page))
                    << name << ", at row " << first;
            }
        }
        for (const Task& task : store_->all_tasks()) {
            const auto found = std::find(expected.begin(), expected.end(), task.id);
            const auto row = rows.index_of(task.id);
            if (found != expected.end()) {
                EXPECT_EQ(row, static_cast<std::size_t>(found - expected.begin()))
                    << name << ", task " << task.id;
                continue;
            }
            EXPECT_FALSE(row.has_value()) << name << ", task " << task.id;
            EXPECT_FALSE(rows.index_near(task.id, page).has_value())
                << name << ", task " << task.id;
            if (task.id % 5 == 0) {
                // Kept while the list is worked out, and not listed.
                tracker::ViewRows keeping = view_rows(held);
                keeping.compute(*store_, store_->data_version(), sort, filter, today, task.id);
                EXPECT_EQ(keeping.size(), expected.size()) << name;
                EXPECT_FALSE(keeping.index_of(task.id).has_value()) << name << ", task " << task.id;
            }
        }
        // After a change the window is read from the selected task's place:
        // holding it, ending before it or starting after it.
        for (std::size_t at = 0; at < expected.size(); ++at) {
            for (const std::ptrdiff_t shift :
                 {std::ptrdiff_t{-3}, std::ptrdiff_t{-2 * 7}, std::ptrdiff_t{2}}) {
                const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(at) + shift;
                if (first < 0 || static_cast<std::size_t>(first) >= expected.size()) {
                    continue;
                }
                tracker::ViewRows fresh = view_rows(held);
                fresh.compute(*store_, store_->data_version(), sort, filter, today, expected[at]);
                ASSERT_EQ(fresh.size(), expected.size()) << name;
                ASSERT_EQ(fresh.index_of(expected[at]), at) << name;
                EXPECT_EQ(ids_of(fresh.rows(static_cast<std::size_t>(first), page)),
                          expected_window(static_cast<std::size_t>(first), page))
                    << name << ", row " << first << " after finding row " << at;
            }
        }
        // After a change of sort or filter the window ending at the selected
        // task is read before the task's row is counted: the same rows, and
        // the row counted afterwards is its own.
        for (std::size_t at = 0; at < expected.size(); ++at) {
            tracker::ViewRows fresh = view_rows(held);
            fresh.compute(*store_, store_->data_version(), sort, filter, today);
            const auto near = fresh.index_near(expected[at], page);
            ASSERT_TRUE(near.has_value()) << name;
            const std::size_t first = *near >= page ? *near - page + 1 : 0;
            EXPECT_EQ(ids_of(fresh.rows(first, page)),
                      expected_window(at >= page ? at - page + 1 : 0, page))
                << name << ", the window ending at row " << at;
            EXPECT_EQ(static_cast<std::ptrdiff_t>(*near) + fresh.settle(),
                      static_cast<std::ptrdiff_t>(at))
                << name;
            EXPECT_FALSE(fresh.unsettled()) << name;
            EXPECT_EQ(ids_of(fresh.rows(at, page)), expected_window(at, page))
                << name << ", from row " << at << " once counted";
            // Kept while the list is worked out: under a word filter its row
            // is counted with the list's length, with nothing left to settle.
            tracker::ViewRows keeping = view_rows(held);
            keeping.compute(*store_, store_->data_version(), sort, filter, today, expected[at]);
            const auto kept = keeping.index_near(expected[at], page);
            if (!filter.phrase.empty()) {
                EXPECT_EQ(kept, at) << name;
            }
            EXPECT_EQ(static_cast<std::ptrdiff_t>(kept.value_or(0)) + keeping.settle(),
                      static_cast<std::ptrdiff_t>(at))
                << name;
        }
        expect_counted_in_parts(sort, filter, held, expected, name);
    }

    static std::vector<TaskId> ids_of(const std::vector<Task>& tasks) {
        std::vector<TaskId> ids;
        for (const Task& task : tasks) {
            ids.push_back(task.id);
        }
        return ids;
    }

    // The list shown before it is counted, then counted two tasks at a time
    // with windows read between the parts, as keys would read them: from
    // the top, from the end, around a kept task far down. Each window is the
    // plain list's, and once counted the list's length and every row read
    // stand at their own rows.
    void expect_counted_in_parts(const SortSpec& sort, const FilterSpec& filter,
                                 std::optional<std::size_t> held,
                                 const std::vector<TaskId>& expected, const std::string& name) {
        constexpr std::size_t page = 7;
        constexpr std::size_t tasks_a_part = 2;
        const auto expected_window = [&](std::size_t first, std::size_t count) {
            first = std::min(first, expected.size());
            const std::size_t end = std::min(expected.size(), first + count);
            return std::vector<TaskId>(expected.begin() + static_cast<std::ptrdiff_t>(first),
                                       expected.begin() + static_cast<std::ptrdiff_t>(end));
        };
        const std::size_t last_page = expected.size() > page ? expected.size() - page : 0;
        // The top at once, then the end (End) before the length is counted.
        tracker::ViewRows ended = view_rows(held);
        ended.start(*store_, store_->data_version(), sort, filter, today);
        EXPECT_EQ(ids_of(ended.rows(0, page)), expected_window(0, page)) << name << ", counting";
        std::size_t parts = 0;
        std::size_t end_first = 0;
        while (!ended.count_on(tasks_a_part)) {
            EXPECT_LE(ended.known_size(), expected.size()) << name;
            if (parts % 2 == 0) {
                ended.pause_count();  // as a key does: the count goes on where it stood
            }
            if (++parts == 2) {
                EXPECT_FALSE(ended.size_counted()) << name;
                end_first = ended.size() - std::min(page, ended.size());
                EXPECT_EQ(ids_of(ended.rows(end_first, page)), expected_window(last_page, page))
                    << name << ", the end while counting";
                end_first = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(end_first) +
                                                     ended.renumbered());
            }
        }
        if (!filter.phrase.empty() && expected.size() > page) {
            EXPECT_GE(parts, 2u) << name << ": counted in parts";
        }
        const std::ptrdiff_t moved = ended.settle();
        EXPECT_TRUE(ended.size_counted()) << name;
        EXPECT_EQ(ended.size(), expected.size()) << name;
        EXPECT_EQ(ended.known_size(), expected.size()) << name;
        if (parts >= 2) {
            EXPECT_EQ(static_cast<std::ptrdiff_t>(end_first) + moved,
                      static_cast<std::ptrdiff_t>(last_page))
                << name << ", the end numbered once counted";
        }
        EXPECT_EQ(ids_of(ended.rows(last_page, page)), expected_window(last_page, page)) << name;

        // Paged down to the end while counting: the end met tells the length.
        tracker::ViewRows paged = view_rows(held);
        paged.start(*store_, store_->data_version(), sort, filter, today);
        for (std::size_t first = 0; first < expected.size() + page; first += page) {
            EXPECT_EQ(ids_of(paged.rows(first, page)), expected_window(first, page))
                << name << ", paging from row " << first;
            paged.count_on(tasks_a_part);
            paged.pause_count();
        }
        EXPECT_EQ(paged.settle(), 0) << name;
        EXPECT_EQ(paged.size(), expected.size()) << name;

        // A task kept far down: the window ending at it shown before its row
        // is counted, Up and Down from it, then its row once counted.
        if (expected.size() < 3 * page) {
            return;
        }
        const std::size_t at = expected.size() / 2 + 1;
        tracker::ViewRows kept = view_rows(held);
        kept.start(*store_, store_->data_version(), sort, filter, today, expected[at]);
        const auto near = kept.index_near(expected[at], page);
        ASSERT_TRUE(near.has_value()) << name;
        // The rows as the screen numbers them, moved as the count moves them.
        std::size_t first = *near - page + 1;
        const auto renumbered = [&first](std::ptrdiff_t shift) {
            first = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(first) + shift);
        };
        EXPECT_EQ(ids_of(kept.rows(first, page)), expected_window(at - page + 1, page)) << name;
        kept.count_on(tasks_a_part);
        renumbered(kept.renumbered());
        first -= 2;
        EXPECT_EQ(ids_of(kept.rows(first, page)), expected_window(at - page - 1, page))
            << name << ", up while counting";
        renumbered(kept.renumbered());
        kept.count_on(tasks_a_part);
        renumbered(kept.renumbered());
        first += 5;
        EXPECT_EQ(ids_of(kept.rows(first, page)), expected_window(at - page + 4, page))
            << name << ", down while counting";
        renumbered(kept.settle());
        EXPECT_EQ(first, at - page + 4) << name << ", the kept task's rows once counted";
        EXPECT_EQ(ids_of(kept.rows(first, page)), expected_window(first, page)) << name;
    }

    std::unique_ptr<tracker::TaskStore> store_;
    std::vector<std::pair<TaskId, std::string>> notes_;
};

FilterSpec phrase(std::string text, PhrasePlace place, bool match_case) {
    FilterSpec filter;
    filter.phrase = std::move(text);
    filter.phrase_place = place;
    filter.match_case = match_case;
    return filter;
}

TEST_F(ListQueryTest, SortsAndFiltersGiveThePlainList) {
    FilterSpec open_urgent;
    open_urgent.status = StatusFilter::open;
    open_urgent.priority = PriorityFilter::or_higher;
    open_urgent.priority_bound = 4;
    FilterSpec finished_low;
    finished_low.status = StatusFilter::finished;
    finished_low.priority = PriorityFilter::or_lower;
    finished_low.priority_bound = 6;
    FilterSpec this_week;
    this_week.due = DueFilter::this_week;
    FilterSpec between;
    between.due = DueFilter::between;
    between.due_from = tracker::add_days(today, 10);
    between.due_to = tracker::add_days(today, -10);
    FilterSpec two_categories;
    two_categories.categories = {"house", "\u00e7AFE"};
    FilterSpec repeating;
    repeating.repeat = tracker::RepeatFilter::repeating;
    FilterSpec open_not_repeating;
    open_not_repeating.status = StatusFilter::open;
    open_not_repeating.repeat = tracker::RepeatFilter::not_repeating;
    const struct {
        SortSpec sort;
        FilterSpec filter;
    } cases[] = {
        {{}, {}},
        {{{{SortField::text, false}}}, {}},
        {{{{SortField::text, true}}}, two_categories},
        {{{{SortField::category, false}, {SortField::text, true}}}, {}},
        {{{{SortField::category, true}, {SortField::due, false}}}, open_urgent},
        {{{{SortField::due, true}, {SortField::priority, true}, {SortField::text, false}}},
         this_week},
        {{{{SortField::done, false}}}, finished_low},
        {{{{SortField::done, true}, {SortField::category, false}}}, between},
        {{{{SortField::due, false}}}, repeating},
        {{{{SortField::text, true}}}, open_not_repeating},
        {{{{SortField::priority, true}}}, phrase("roof", PhrasePlace::text_or_notes, false)},
        {{{{SortField::text, false}}}, phrase("ROOF", PhrasePlace::text, true)},
        {{}, phrase("Notes: caf", PhrasePlace::notes, false)},
        {{}, phrase("\u00e9", PhrasePlace::text_or_notes, false)},   // beyond ASCII: no index
        {{}, phrase("strasse", PhrasePlace::text_or_notes, false)},  // found through \u00df
        {{}, phrase("kios", PhrasePlace::text, false)},              // through the Kelvin sign
        {{}, phrase("FILING", PhrasePlace::text_or_notes, false)},   // through a ligature
        {{}, phrase("ab", PhrasePlace::text, false)},                // too short for the index
        {{}, phrase("x\"y", PhrasePlace::text_or_notes, false)},     // a quote; nothing found
        // Every three-letter piece is in "axtax", the phrase is not.
        {{{{SortField::text, false}}}, phrase("TAXTAX", PhrasePlace::text_or_notes, false)},
        {{}, phrase("tax", PhrasePlace::text_or_notes, true)},  // capitals told apart
    };
    for (const auto& [sort, filter] : cases) {
        expect_same_list(sort, filter);
    }
    EXPECT_TRUE(plain_list({}, phrase("TAXTAX", PhrasePlace::text, false)).empty());
    EXPECT_FALSE(plain_list({}, phrase("AXTAX", PhrasePlace::text, false)).empty());
    // The phrases found only through letters that fold apart are there.
    for (const char* folded_apart : {"strasse", "kios", "FILING"}) {
        EXPECT_FALSE(plain_list({}, phrase(folded_apart, PhrasePlace::text, false)).empty())
            << folded_apart;
    }
}

TEST_F(ListQueryTest, ManySortsAndFiltersMadeAtRandomGiveThePlainList) {
    std::mt19937 random(11);
    const auto number = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    for (int round = 0; round < 60; ++round) {
        SortSpec sort;
        for (int i = number(0, 3); i > 0; --i) {
            sort.keys.push_back(SortKey{static_cast<SortField>(number(0, 4)), number(0, 1) == 1});
        }
        FilterSpec filter;
        if (number(0, 2) == 0) {
            filter.status = static_cast<StatusFilter>(number(1, 2));
        }
        if (number(0, 2) == 0) {
            filter.due = static_cast<DueFilter>(number(1, 4));
            filter.due_from = tracker::add_days(today, number(-40, 40));
            filter.due_to = tracker::add_days(today, number(-40, 40));
        }
        if (number(0, 3) == 0) {
            filter.repeat = static_cast<tracker::RepeatFilter>(number(1, 2));
        }
        if (number(0, 2) == 0) {
            filter.phrase =
                words[static_cast<std::size_t>(number(0, static_cast<int>(words.size()) - 1))];
            filter.phrase_place = static_cast<PhrasePlace>(number(0, 2));
            filter.match_case = number(0, 1) == 1;
        }
        expect_same_list(sort, filter);
    }
}

// Among many tasks a phrase that few of them hold is not looked for along
// the order's index, task by task, but among those the full-text index
// finds; a phrase most of them hold is found along the order's index. Both
// give the plain list.
TEST_F(ListQueryTest, RareAndCommonPhrasesAmongManyTasksGiveThePlainList) {
    const auto import = store_->begin_import(false);
    for (int i = 0; i < 2600; ++i) {
        tracker::IncomingTask incoming;
        incoming.text = "plumber " + std::to_string(i) + (i % 650 == 3 ? " gutter" : "");
        incoming.priority = 1 + i % 9;
        if (i == 1700) {
            incoming.notes = "call about the GUTTER";
        }
        import->apply(incoming);
    }
    import->commit();
    notes_.clear();
    for (const auto& [id, body] : store_->all_notes()) {
        notes_.emplace_back(id, body);
    }
    const FilterSpec rare = phrase("Gutter", PhrasePlace::text_or_notes, false);
    ASSERT_EQ(plain_list({}, rare).size(), 5u);
    expect_same_list({{{SortField::text, false}}}, rare);
    expect_same_list({}, phrase("gutter", PhrasePlace::notes, false));
    FilterSpec open_common = phrase("plumber 25", PhrasePlace::text, false);
    open_common.status = StatusFilter::open;
    expect_same_list({{{SortField::text, true}}}, open_common);
}

// The full-text index follows every change: a text edited, notes written and
// removed, a task removed and brought back by undo.
TEST_F(ListQueryTest, FullTextIndexFollowsChanges) {
    const FilterSpec shingle = phrase("shingle", PhrasePlace::text_or_notes, false);
    expect_same_list({}, shingle);
    Task task = store_->all_tasks().front();
    Task edited = task;
    edited.text = "Buy SHINGLES";
    ASSERT_EQ(store_->change(task, edited), tracker::ChangeOutcome::stored);
    Task other = store_->all_tasks().back();
    ASSERT_EQ(store_->set_notes(other, "the shingle man"), tracker::ChangeOutcome::stored);
    notes_.emplace_back(other.id, "the shingle man");
    expect_same_list({}, shingle);
    ASSERT_EQ(plain_list({}, shingle).size(), 2u);
    other = *store_->task(other.id);
    ASSERT_EQ(store_->set_notes(other, ""), tracker::ChangeOutcome::stored);
    notes_.pop_back();
    ASSERT_EQ(store_->remove(*store_->task(edited.id)), tracker::ChangeOutcome::stored);
    tracker::ViewRows rows;
    rows.compute(*store_, store_->data_version(), {}, shingle, today);
    EXPECT_EQ(rows.size(), 0u);
    ASSERT_TRUE(store_->undo());
    rows.compute(*store_, store_->data_version(), {}, shingle, today);
    EXPECT_EQ(rows.size(), 1u);
}

// The task file names nothing but SQLite's own in its schema: a program with
// SQLite alone writes it, and the tasks it added or changed take their
// places in the list once Taskwright opens the file again.
TEST_F(ListQueryTest, TasksWrittenByAPlainSQLiteProgramTakeTheirPlaces) {
    store_.reset();
    {
        tracker_test::RawDatabase plain(file_);
        plain.execute(
            "INSERT INTO tasks (text, priority, category, created, changed)"
            " VALUES ('aardvark \u00c9COLE', 5, 'Zoo', 0, 0), ('STRASSE plain', 1, '', 0, 0)");
        plain.execute("UPDATE tasks SET text = 'zz last of all', category = 'AAA' WHERE id = 3");
        plain.execute("DELETE FROM tasks WHERE id = 4");
    }
    store_ = open_store(today);
    expect_same_list({{{SortField::text, false}}}, {});
    expect_same_list({{{SortField::category, true}, {SortField::text, true}}}, {});
    const FilterSpec school = phrase("ARDV", PhrasePlace::text, false);
    expect_same_list({}, school);
    EXPECT_EQ(plain_list({}, school).size(), 1u);
    const FilterSpec last = phrase("LAST OF", PhrasePlace::text_or_notes, false);
    expect_same_list({}, last);
    EXPECT_EQ(plain_list({}, last).size(), 1u);
}

// A large import sets the indexes it does not read through aside and builds
// them afresh at its end: they are all there again as they were, the one by
// text and day comes back at once for a task without identity, which finds
// its task through it, and the list read through them is the plain one.
TEST_F(ListQueryTest, ALargeImportLeavesTheFilesIndexesWhole) {
    const std::string indexes =
        "SELECT group_concat(name || ': ' || sql, ';') FROM (SELECT name, sql FROM sqlite_schema"
        " WHERE type = 'index' AND sql IS NOT NULL ORDER BY name)";
    const std::string before = tracker_test::RawDatabase(file_).value(indexes);
    const auto import = store_->begin_import(false);
    const auto text_of = [](int i) {
        return words[static_cast<std::size_t>(i) % words.size()] + " " + std::to_string(i);
    };
    for (int i = 0; i < 6000; ++i) {
        tracker::IncomingTask incoming;
        incoming.text = text_of(i);
        incoming.priority = 1 + i % 9;
        incoming.category = categories[static_cast<std::size_t>(i) % categories.size()];
        import->apply(incoming);
    }
    tracker::IncomingTask again;
    again.text = text_of(10);
    again.created = std::time(nullptr);
    again.priority = 9;
    const tracker::ImportResult found = import->apply(again);
    EXPECT_TRUE(found.matched_by_text);
    EXPECT_EQ(found.action, tracker::ImportAction::updated);
    import->commit();
    EXPECT_EQ(tracker_test::RawDatabase(file_).value(indexes), before);
    for (const SortSpec& sort :
         {SortSpec{{{SortField::text, true}}}, SortSpec{{{SortField::category, false}}},
          SortSpec{{{SortField::priority, false}}}}) {
        const std::vector<TaskId> expected = plain_list(sort, {});
        tracker::ViewRows rows;
        rows.compute(*store_, store_->data_version(), sort, {}, today);
        ASSERT_EQ(rows.size(), expected.size());
        std::vector<TaskId> first;
        for (const Task& task : rows.rows(0, 40)) {
            first.push_back(task.id);
        }
        EXPECT_EQ(first, std::vector<TaskId>(expected.begin(), expected.begin() + 40));
    }
}

// A long listing written out on several threads stops when writing a text
// or writing one out fails, long before its end, and the failure comes
// through.
TEST_F(ListQueryTest, AFailureEndsALongListingWrittenOutOnSeveralThreads) {
    const auto import = store_->begin_import(false);
    for (int i = 0; i < 20000; ++i) {
        tracker::IncomingTask incoming;
        incoming.text = words[static_cast<std::size_t>(i) % words.size()];
        incoming.priority = 1 + i % 9;
        import->apply(incoming);
    }
    import->commit();
    const tracker::TaskQuery query =
        tracker::list_query(SortSpec{{{SortField::text, false}}}, {}, today);
    for (const bool in_format : {false, true}) {
        std::atomic<int> formatted = 0;
        int written = 0;
        const auto list = [&] {
            store_->each_listed_text(
                query, false,
                [&](const Task& task, std::string_view, std::string& text) {
                    if (++formatted == 5000 && in_format) {
                        throw std::runtime_error("format failed");
                    }
                    text = std::to_string(task.id);
                },
                [&](std::string_view) {
                    if (!in_format && ++written == 10) {
                        throw std::runtime_error("write failed");
                    }
                });
        };
        EXPECT_THROW(list(), std::runtime_error) << (in_format ? "format" : "write");
        if (!in_format) {
            EXPECT_EQ(written, 10);
            EXPECT_LT(formatted, 10000);  // the reading stopped not far ahead
        }
    }
    // The file is read whole as before afterwards.
    std::vector<TaskId> listed;
    store_->each_listed_text(
        query, false,
        [](const Task& task, std::string_view, std::string& text) {
            text = std::to_string(task.id);
        },
        [&](std::string_view text) { listed.push_back(std::stoll(std::string(text))); });
    EXPECT_EQ(listed, plain_list(SortSpec{{{SortField::text, false}}}, {}));
}

// An import brings the full-text index up to date once, at its end: texts and
// notes it adds, changes and removes are found as the plain match finds them,
// and changes after it are followed again.
TEST_F(ListQueryTest, AnImportLeavesTheFullTextIndexUpToDate) {
    struct Incoming {
        const char* uid;
        std::optional<std::string> text;
        std::optional<std::string> notes;
    };
    const auto import = [this](const std::vector<Incoming>& tasks) {
        const auto running = store_->begin_import(false);
        for (const auto& [uid, text, notes] : tasks) {
            tracker::IncomingTask incoming;
            incoming.uid = uid;
            incoming.text = text;
            incoming.notes = notes;
            running->apply(incoming);
        }
        running->commit();
        notes_.clear();
        for (const auto& [id, body] : store_->all_notes()) {
            notes_.emplace_back(id, body);
        }
    };
    const auto found = [this](const char* text) {
        const FilterSpec filter = phrase(text, PhrasePlace::text_or_notes, false);
        expect_same_list({}, filter);
        return plain_list({}, filter).size();
    };
    import({{"gutter-0", "gutter 0", "a note on slate"},
            {"gutter-1", "gutter 1", "moss"},
            { "gutter-2",
              "gutter 2",
              std::nullopt }});
    EXPECT_EQ(found("gutter"), 3u);
    EXPECT_EQ(found("slate"), 1u);
    import({{"gutter-0", "chimney 0", ""},
            {"gutter-1", std::nullopt, "slate roof"},
            { "gutter-2",
              "gutter chimney",
              std::nullopt }});
    EXPECT_EQ(found("gutter"), 2u);
    EXPECT_EQ(found("chimney"), 2u);
    EXPECT_EQ(found("slate"), 1u);
    EXPECT_EQ(found("moss"), 0u);
    const Task chimney =
        *store_->task(plain_list({}, phrase("chimney 0", PhrasePlace::text, false)).front());
    Task edited = chimney;
    edited.text = "moss on the path";
    ASSERT_EQ(store_->change(chimney, edited), tracker::ChangeOutcome::stored);
    EXPECT_EQ(found("moss"), 1u);
    EXPECT_EQ(found("chimney"), 1u);
}

// After a change moves the selected task, its new row is the one the plain
// list gives it.
TEST_F(ListQueryTest, ChangedTaskIsFoundAtItsNewRow) {
    const SortSpec by_text{{{SortField::text, false}}};
    tracker::ViewRows rows;
    rows.compute(*store_, store_->data_version(), by_text, {}, today);
    const std::vector<Task> window = rows.rows(20, 10);
    ASSERT_EQ(window.size(), 10u);
    Task moved = window[4];
    Task renamed = moved;
    renamed.text = "!first of all";
    renamed.done.reset();
    const std::int64_t before = store_->data_version();
    ASSERT_EQ(store_->change(moved, renamed), tracker::ChangeOutcome::stored);
    rows.apply(before, store_->data_version(), {});
    const std::vector<TaskId> expected = plain_list(by_text, {});
    const auto found = std::find(expected.begin(), expected.end(), moved.id);
    ASSERT_NE(found, expected.end());
    EXPECT_EQ(rows.index_of(moved.id), static_cast<std::size_t>(found - expected.begin()));
    EXPECT_EQ(rows.rows(0, 1).front().id, moved.id);
}

// Under a word filter the list is counted again after a change in the same
// pass that places the selected task: at its new row, or nowhere once its
// text no longer holds the word.
TEST_F(ListQueryTest, ChangedTaskUnderAWordFilterIsPlacedAsThePlainListHasIt) {
    const SortSpec by_text{{{SortField::text, false}}};
    const FilterSpec roof = phrase("roof", PhrasePlace::text, false);
    tracker::ViewRows rows;
    rows.compute(*store_, store_->data_version(), by_text, roof, today);
    ASSERT_GT(rows.size(), 8u);
    const TaskId moved = rows.rows(0, 8)[6].id;
    const auto place_of = [this, &by_text, &roof](TaskId id) -> std::optional<std::size_t> {
        const std::vector<TaskId> expected = plain_list(by_text, roof);
        const auto found = std::find(expected.begin(), expected.end(), id);
        if (found == expected.end()) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(found - expected.begin());
    };
    const struct {
        const char* text;
        bool listed;
    } changes[] = {{"!a roof first", true}, {"no longer listed", false}};
    for (const auto& [text, listed] : changes) {
        const Task task = *store_->task(moved);
        Task renamed = task;
        renamed.text = text;
        const std::int64_t before = store_->data_version();
        ASSERT_EQ(store_->change(task, renamed), tracker::ChangeOutcome::stored);
        rows.apply(before, store_->data_version(), {}, moved);
        rows.settle();
        EXPECT_EQ(rows.size(), plain_list(by_text, roof).size()) << text;
        ASSERT_EQ(place_of(moved).has_value(), listed) << text;
        EXPECT_EQ(rows.index_of(moved), place_of(moved)) << text;
    }
}

// An arrow key that keeps the window's top reads nothing: the rows held are
// handed over again until the top or the file's version moves. Another
// program's rename, not yet seen, shows where it shows that they were not
// read again.
TEST_F(ListQueryTest, TheWindowIsReadAgainOnlyWhenItsTopOrTheVersionMoves) {
    tracker::ViewRows rows;
    rows.compute(*store_, store_->data_version(), tracker::default_sort(), {}, today);
    const std::vector<Task> shown = rows.rows(0, 5);
    ASSERT_EQ(shown.size(), 5u);
    Task renamed = shown[1];
    renamed.text = "renamed elsewhere";
    ASSERT_EQ(open_store()->change(shown[1], renamed), tracker::ChangeOutcome::stored);

    EXPECT_EQ(rows.rows(0, 5)[1].text, shown[1].text);        // the same top: held
    EXPECT_EQ(rows.rows(1, 5)[0].text, "renamed elsewhere");  // the top moved: read
    EXPECT_EQ(rows.rows(1, 5)[0].version, shown[1].version + 1);
    rows.compute(*store_, store_->data_version(), tracker::default_sort(), {}, today);
    EXPECT_EQ(rows.rows(0, 5)[1].text, "renamed elsewhere");  // a new version: read
}

}  // namespace
