// The sort and filter forms of the task list, the saved filters and their
// menu entries, driven by scripted keys against the in-memory screen and a
// task file that each run opens afresh, as a restart would.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/tracker/list_screen_harness.h"
#include "tracker/view/view_settings.h"

namespace {

using namespace tracker_test;
using test_support::operator+;
using test_support::keys;
using tracker::Date;

constexpr console::Key key_f5{0x3F, 0};
constexpr console::Key key_f6{0x40, 0};
constexpr console::Key key_left{0x4B, 0};
constexpr console::Key key_alt_a{0x1E, 0};
constexpr console::Key key_alt_s{0x1F, 0};
constexpr console::Key key_alt_e{0x12, 0};
constexpr console::Key key_alt_d{0x20, 0};
const console::Key key_space = console::printable_key(' ');

// Five tasks of three categories, added in an order none of the sorts keeps.
void add_tasks(ListScreenHarness& h) {
    h.add("Pay the plumber", 2, "HOUSE", Date{1986, 3, 11});
    h.add("Call the Roofer", 1, "HOUSE", Date{1986, 3, 20});
    h.add("Quarterly tax payments", 1, "MONEY", Date{1986, 3, 14});
    h.add("Finish the library book", 5, "READING");
    h.add("Renew the insurance", 4, "MONEY", Date{1986, 4, 2});
}

// The texts of the tasks listed, top to bottom.
std::vector<std::string> listed(const ListScreenHarness& h) {
    std::vector<std::string> texts;
    for (int r = tracker::ListScreen::first_list_row; r < h.shown.rows() - 2; ++r) {
        std::string text = h.row(r).substr(36);
        text.erase(text.find_last_not_of(' ') + 1);
        if (!text.empty()) {
            texts.push_back(text);
        }
    }
    return texts;
}

std::string selected_text(const ListScreenHarness& h) {
    std::string text = h.row(h.shown.get_cursor().row).substr(36);
    return text.erase(text.find_last_not_of(' ') + 1);
}

TEST(SortForm, ChoosesTwoKeysAndTheirDirections) {
    ListScreenHarness h;
    add_tasks(h);
    // First key: Priority -> Due -> Done -> Category, descending; second: Due -> ... -> Text.
    h.run(keys(key_f5, key_right, key_right, key_right, key_tab, key_space, key_tab, key_right,
               key_right, key_right, key_enter));
    EXPECT_EQ(listed(h), (std::vector<std::string>{"Finish the library book",
                                                   "Quarterly tax payments", "Renew the insurance",
                                                   "Call the Roofer", "Pay the plumber"}))
        << h.screen_text();
    const auto settings = tracker::read_view_settings(h.store());
    EXPECT_EQ(settings.sort, (tracker::SortSpec{{{tracker::SortField::category, true},
                                                 {tracker::SortField::text, false}}}));
}

TEST(SortForm, EscapeKeepsTheOrderAndTheFormShowsTheCurrentKeys) {
    ListScreenHarness h;
    add_tasks(h);
    h.run(keys(key_f5, key_left, key_enter));  // Priority -> Text
    h.run(keys(key_f5));
    EXPECT_NE(h.screen_text().find("First by   Text               ascending"), std::string::npos)
        << h.screen_text();
    EXPECT_NE(h.screen_text().find("then by    Due date"), std::string::npos);
    EXPECT_NE(h.screen_text().find("then by    (none)"), std::string::npos);
    h.run(keys(key_f5, key_right, key_escape));
    EXPECT_EQ(listed(h).front(), "Call the Roofer");
}

struct FilterCase {
    const char* name;
    std::vector<console::Key> keys;  // after F6, before Enter
    std::vector<std::string> shown;
};

class FilterForm : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterForm, NarrowsTheList) {
    ListScreenHarness h;
    add_tasks(h);
    h.run(keys(key_f6) + GetParam().keys + keys(key_enter));
    EXPECT_EQ(listed(h), GetParam().shown) << h.screen_text();
}

// The parts in the form's order: Categories, Due, between (two dates),
// Finished, Repeating, Priority and its bound, Word or phrase, look in,
// capitals.
INSTANTIATE_TEST_SUITE_P(
    Parts, FilterForm,
    testing::Values(FilterCase{"OneCategoryPicked",
                               keys(key_space, key_down, key_space, key_enter),  // MONEY
                               {"Quarterly tax payments", "Renew the insurance"}},
                    FilterCase{"TwoCategoriesPicked",
                               keys(key_space, key_space, key_down, key_down, key_space, key_enter),
                               {"Call the Roofer", "Pay the plumber", "Finish the library book"}},
                    FilterCase{"DueThisWeek",
                               keys(key_down, key_right, key_right),
                               {"Quarterly tax payments", "Pay the plumber"}},
                    FilterCase{"DueBetweenTypedBackwardsInShortForms",
                               keys(key_down, key_left, key_down) + typed("+7") + keys(key_tab) +
                                   typed("3/12/86"),
                               {"Quarterly tax payments", "Call the Roofer"}},
                    FilterCase{"PriorityTwoOrHigher",
                               keys(key_down, key_down, key_down, key_down, key_down, key_down,
                                    key_space, key_tab) +
                                   typed("2"),
                               {"Quarterly tax payments", "Call the Roofer", "Pay the plumber"}},
                    FilterCase{"PhraseIgnoringCapitals",
                               keys(key_up, key_up, key_up) + typed("ROOF"),
                               {"Call the Roofer"}},
                    FilterCase{"PhraseMatchingCapitals",
                               keys(key_up, key_up, key_up) + typed("roof") +
                                   keys(key_down, key_down, key_space),
                               {}}),
    [](const testing::TestParamInfo<FilterCase>& param) { return param.param.name; });

// F1 in each form shows its keys; the form is still open as it stood when
// they are put away, and Enter then takes it.
TEST(FormKeys, HelpLeavesTheFormAsItStood) {
    struct Step {
        std::vector<console::Key> keys;  // the last one F1
        const char* help;                // the title of the keys then shown
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> listed;  // after Esc and Enter
    } cases[] = {
        {"sort by due date",
         {{keys(key_f5, key_right, key_f1), "Keys of the sort form"}},
         {"Pay the plumber", "Quarterly tax payments", "Call the Roofer", "Renew the insurance",
          "Finish the library book"}},
        {"filter by the first category",
         {{keys(key_f6, key_space, key_f1), "Keys of the categories"},
          {keys(key_escape, key_space, key_enter, key_f1), "Keys of the filter form"}},
         {"Call the Roofer", "Pay the plumber"}},
    };
    for (const auto& form : cases) {
        ListScreenHarness h;
        add_tasks(h);
        std::vector<console::Key> typed_so_far;
        for (const Step& step : form.steps) {
            typed_so_far = typed_so_far + step.keys;
            h.run(typed_so_far);
            EXPECT_NE(h.screen_text().find(step.help), std::string::npos) << form.name << "\n"
                                                                          << h.screen_text();
        }
        h.run(typed_so_far + keys(key_escape, key_enter));
        EXPECT_EQ(listed(h), form.listed) << form.name << "\n" << h.screen_text();
    }
}

TEST(FilterFormTest, AWrongDateIsToldAndNothingChanges) {
    ListScreenHarness h;
    add_tasks(h);
    h.run(keys(key_f6, key_down, key_left, key_down) + typed("soon") + keys(key_enter));
    EXPECT_NE(h.screen_text().find("From: "), std::string::npos) << h.screen_text();
    EXPECT_TRUE(tracker::is_empty(tracker::read_view_settings(h.store()).filter));
}

TEST(FilterFormTest, TheTopRowNamesTheFilterAndCutsIt) {
    ListScreenHarness h;
    add_tasks(h);
    h.run(keys(key_f6, key_space, key_space, key_down, key_space, key_down, key_space, key_enter,
               key_down, key_right, key_right, key_right, key_down, key_down, key_space) +
          keys(key_down, key_space, key_up, key_up, key_up) + typed("payments") + keys(key_enter));
    // The parts that fit whole, and "..." for the rest.
    EXPECT_EQ(h.row(0),
              "Taskwright 2.0  HOME.TSK  3 shown by HOUSE/MONEY...  Thu 03/13/86  "
              "5 open, 1 due");
}

TEST(SavedFilters, SavedCalledBackWithTwoKeysAfterARestart) {
    ListScreenHarness h;
    add_tasks(h);
    h.run(keys(key_f6, key_space, key_space, key_enter, key_enter, key_alt_s) +
          typed("House jobs") + keys(key_enter));
    EXPECT_NE(h.row(23).find("F6 1 calls it back"), std::string::npos) << h.screen_text();
    // The filter and its name come back on the next start.
    h.run({});
    EXPECT_EQ(h.row(0).substr(0, 47), "Taskwright 2.0  HOME.TSK  2 shown by House jobs");
    h.run(keys(key_alt_a));
    EXPECT_EQ(listed(h).size(), 5u);
    EXPECT_EQ(h.row(0).substr(0, 14), "Taskwright 2.0");
    h.run(keys(key_f6));
    EXPECT_NE(h.screen_text().find("1 House jobs"), std::string::npos) << h.screen_text();
    h.run(keys(key_f6) + typed("1"));
    EXPECT_EQ(listed(h), (std::vector<std::string>{"Call the Roofer", "Pay the plumber"}));
    EXPECT_EQ(h.row(0).substr(0, 47), "Taskwright 2.0  HOME.TSK  2 shown by House jobs");
}

TEST(SavedFilters, RenamedAndDeletedFromTheMenu) {
    ListScreenHarness h;
    add_tasks(h);
    h.run(keys(key_f6, key_space, key_space, key_enter, key_enter, key_alt_s) + typed("House") +
          keys(key_enter));
    h.run(keys(key_f10, key_right, key_right) + typed("e") + keys(key_enter, key_end) +
          typed(" jobs") + keys(key_enter));
    ASSERT_EQ(tracker::read_view_settings(h.store()).saved.entries().size(), 1u);
    EXPECT_EQ(tracker::read_view_settings(h.store()).saved.entries()[0].name, "House jobs");
    h.run(keys(key_alt_d) + typed("1") + typed("y"));
    EXPECT_TRUE(tracker::read_view_settings(h.store()).saved.entries().empty());
    h.run(keys(key_alt_d));
    EXPECT_NE(h.row(23).find("No filters are saved"), std::string::npos) << h.screen_text();
}

TEST(SavedFilters, TheViewMenuShowsEachEntrysShortcut) {
    ListScreenHarness h;
    h.run(keys(key_f10, key_right, key_right));
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"Sort the list", "F5"},
        {"Filter the list", "F6"},
        {"Show all tasks", "Alt-A"},
        {"Save the filter", "Alt-S"},
        {"Rename a saved filter", "Alt-E"},
        {"Delete a saved filter", "Alt-D"}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string row = h.row(2 + static_cast<int>(i));
        EXPECT_NE(row.find(entries[i].first), std::string::npos) << h.screen_text();
        EXPECT_NE(row.find(entries[i].second + " \xB3"), std::string::npos) << row;
    }
}

TEST(ViewSelection, StaysOnItsTaskWhenTheViewChanges) {
    ListScreenHarness h;
    add_tasks(h);
    // "Pay the plumber" is third in the file's order and last by text.
    h.run(keys(key_down, key_down, key_f5, key_left, key_enter));
    EXPECT_EQ(selected_text(h), "Pay the plumber") << h.screen_text();
    // Back to the file's order, still on it.
    h.run(keys(key_home, key_down, key_f5, key_right, key_enter));
    EXPECT_EQ(listed(h).front(), "Quarterly tax payments");
    EXPECT_EQ(selected_text(h), "Finish the library book") << h.screen_text();
    // Filtered out: the selection goes to the first task listed.
    h.run(keys(key_f6, key_space, key_space, key_enter, key_enter));
    EXPECT_EQ(selected_text(h), "Call the Roofer") << h.screen_text();
}

TEST(ViewSelection, AnEditedTaskMovesToItsPlaceAndStaysSelected) {
    ListScreenHarness h;
    add_tasks(h);
    h.run(keys(key_f5, key_left, key_enter, key_home, key_f3, key_home, key_delete) + typed("Z") +
          keys(key_enter));  // by text; its first letter changed: "Zall the Roofer"
    EXPECT_EQ(listed(h).back(), "Zall the Roofer") << h.screen_text();
    EXPECT_EQ(selected_text(h), "Zall the Roofer");
    h.run(keys(key_home, key_f4));  // done: after the open ones
    EXPECT_EQ(selected_text(h), "Finish the library book               (done)") << h.screen_text();
    EXPECT_EQ(h.shown.get_cursor().row, tracker::ListScreen::first_list_row + 4);
}

// A task far from both ends of the list in its new order is shown on the
// last row before its place is counted: the keys after it move from there,
// and the list ends where it does.
TEST(ViewSelection, FarFromBothEndsItsRowIsCountedBeforeTheNextKey) {
    const auto item = [](int number) {
        return std::string(number < 10 ? "Item 0" : "Item ") + std::to_string(number);
    };
    constexpr int tasks = 90;
    std::vector<std::pair<int, int>> by_priority;  // (priority, number): the file's order
    for (int number = 0; number < tasks; ++number) {
        by_priority.emplace_back(1 + number * 7 % 9, number);
    }
    // The list by priority, the 46th task selected, then sorted by text.
    const auto sorted_then = [&](const std::vector<console::Key>& after) {
        auto h = std::make_unique<ListScreenHarness>();
        for (const auto& [priority, number] : by_priority) {
            h->add(item(number), priority);
        }
        h->run(std::vector<console::Key>(45, key_down) + keys(key_f5, key_left, key_enter) + after);
        return h;
    };
    std::stable_sort(by_priority.begin(), by_priority.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const int rows = tracker::ListLayout{25}.list_rows();
    const int chosen = by_priority[45].second;  // its row by text, far from both ends
    ASSERT_GE(chosen, rows);
    ASSERT_LT(chosen, tasks - rows);
    const auto shown = sorted_then({});
    EXPECT_EQ(selected_text(*shown), item(chosen)) << shown->screen_text();
    EXPECT_EQ(shown->shown.get_cursor().row, tracker::ListScreen::first_list_row + rows - 1);
    EXPECT_EQ(listed(*shown).front(), item(chosen - rows + 1)) << shown->screen_text();
    // Down to the end of the list and one more: the last task stays selected.
    const auto at_end =
        sorted_then(std::vector<console::Key>(static_cast<std::size_t>(tasks - chosen), key_down));
    EXPECT_EQ(selected_text(*at_end), item(tasks - 1)) << at_end->screen_text();
    EXPECT_EQ(listed(*at_end).back(), item(tasks - 1)) << at_end->screen_text();
    // Up from it: the tasks before it by text.
    const auto up = sorted_then(keys(key_up, key_up, key_up));
    EXPECT_EQ(selected_text(*up), item(chosen - 3)) << up->screen_text();
}

}  // namespace

// A word filter's list is shown before it is counted; the count goes on a
// few ids at a time while no key waits (each time-out here a slice of it),
// keys acting at once meanwhile.
class WordFilterCount : public ::testing::Test {
protected:
    static constexpr int job_count = 60;

    void SetUp() override {
        h.count_slice = 3;
        for (int number = 1; number <= job_count; ++number) {
            const tracker::Task task = h.add(job(number));
            if (number % 7 == 1) {
                ASSERT_EQ(h.store().set_notes(task, "ask the Plumber first"),
                          tracker::ChangeOutcome::stored);
            }
        }
    }

    // The jobs whose text or notes hold "plumber", in the list's order.
    static std::vector<int> plumber_jobs() {
        std::vector<int> jobs;
        for (int number = 1; number <= job_count; ++number) {
            if (number % 3 == 0 || number % 7 == 1) {
                jobs.push_back(number);
            }
        }
        return jobs;
    }
    static std::string job(int number) {
        return "Job " + std::string(number < 10 ? "0" : "") + std::to_string(number) +
               (number % 3 == 0 ? " for the plumber" : " in the garden");
    }

    static std::vector<console::Event> events(const std::vector<console::Key>& keys) {
        std::vector<console::Event> result;
        for (const console::Key key : keys) {
            result.push_back(console::Event::of(key));
        }
        return result;
    }
    // Time enough for a count many times over.
    static std::vector<console::Event> idle(std::size_t slices = 100) {
        return std::vector<console::Event>(slices, console::Event::timed_out());
    }
    static std::vector<console::Event> filter(const std::string& phrase) {
        return events(keys(key_f6, key_up, key_up, key_up) + typed(phrase) + keys(key_enter));
    }

    ListScreenHarness h;
};

std::vector<console::Event> operator+(std::vector<console::Event> a,
                                      const std::vector<console::Event>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(WordFilterCount, TheTopRowMarksTheCountSoFarThenShowsTheCount) {
    const std::size_t listed_jobs = plumber_jobs().size();
    ASSERT_GT(listed_jobs, 20u);
    h.run_events(filter("plumber"));
    // Before any slice: the rows shown are known, and marked as so far.
    EXPECT_EQ(h.row(0),
              "Taskwright 2.0  HOME.TSK  20+ shown by \"plumber\"    Thu 03/13/86  60 open, 0 due");
    EXPECT_EQ(selected_text(h), job(plumber_jobs().front()));
    h.run_events(events(keys(key_alt_a)) + filter("plumber") + idle());
    EXPECT_EQ(h.row(0), "Taskwright 2.0  HOME.TSK  " + std::to_string(listed_jobs) +
                            " shown by \"plumber\"     Thu 03/13/86  60 open, 0 due");
}

TEST_F(WordFilterCount, KeysActAtOnceWhileCountingAndTheCountEndsRight) {
    const std::vector<int> jobs = plumber_jobs();
    const auto counting = [this] { return h.row(0).find("+ shown by") != std::string::npos; };
    // End before the count has gone far: the last task at once.
    h.run_events(filter("plumber") + idle(1) + events(keys(key_end)));
    EXPECT_TRUE(counting()) << h.row(0);
    EXPECT_EQ(selected_text(h), job(jobs.back())) << h.screen_text();
    EXPECT_EQ(listed(h).back(), job(jobs.back()));
    const struct {
        std::vector<console::Key> keys;
        std::size_t selected;
    } cases[] = {
        {keys(key_end, key_up, key_up), jobs.size() - 3},
        {keys(key_end, key_home, key_down), 1},
        {keys(key_page_down, key_down, key_down), 22},
        {keys(key_down, key_end, key_up, key_page_down, key_up), jobs.size() - 2},
    };
    for (const auto& [moves, selected] : cases) {
        std::vector<console::Event> script = events(keys(key_alt_a)) + filter("plumber");
        for (const console::Key key : moves) {
            script = script + idle(1) + events({key});
        }
        // Read as the count stood at the last key, then once it ended.
        h.run_events(script);
        EXPECT_TRUE(counting()) << h.row(0);
        EXPECT_EQ(selected_text(h), job(jobs[selected])) << h.screen_text();
        h.run_events(script + idle());
        EXPECT_FALSE(counting()) << h.row(0);
        EXPECT_NE(h.row(0).find(std::to_string(jobs.size()) + " shown by"), std::string::npos)
            << h.row(0);
        EXPECT_EQ(selected_text(h), job(jobs[selected])) << h.screen_text();
    }
}

TEST_F(WordFilterCount, AnotherFilterDuringTheCountIsCountedInstead) {
    h.run_events(filter("plumber") + idle(2) + events(keys(key_alt_a)) + filter("garden") + idle());
    EXPECT_NE(h.row(0).find("40 shown by \"garden\""), std::string::npos) << h.row(0);
}

TEST_F(WordFilterCount, AChangeToTheFileDuringTheCountIsCounted) {
    const std::vector<console::Event> script = filter("plumber") + idle();
    const auto changed = script.size() - 95;  // a few slices into the count
    h.run_events(script, [this, changed](int read) {
        if (read == static_cast<int>(changed)) {
            // Another program adds two of the filter's tasks and takes one away.
            h.add("Job 61 for the plumber");
            h.add("Job 62 for the plumber");
            const tracker::Task third = h.tasks()[2];
            ASSERT_EQ(third.text, job(3));
            tracker::Task renamed = third;
            renamed.text = "Job 03 elsewhere";
            ASSERT_EQ(h.store().change(third, renamed), tracker::ChangeOutcome::stored);
        }
    });
    EXPECT_NE(h.row(0).find(std::to_string(plumber_jobs().size() + 1) + " shown by"),
              std::string::npos)
        << h.row(0);
    EXPECT_EQ(listed(h)[1], job(6)) << h.screen_text();
}
