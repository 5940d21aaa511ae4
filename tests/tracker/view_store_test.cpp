// The view against a real task file: which notes hold a phrase, and the sort,
// filter and saved filters kept in the file across a restart.

#include <algorithm>
#include <string>
#include <vector>

#include "tests/tracker/task_file_fixture.h"
#include "tracker/view/task_view.h"
#include "tracker/view/view_settings.h"

namespace tracker_test {
namespace {

using tracker::FilterSpec;
using tracker::PhrasePlace;
using tracker::Task;
using tracker::TaskId;

// One search over notes_texts. `holding` names the expected notes by position, because the task
// ids are known only once the store has given them out.
struct NotesCase {
    const char* name;
    std::string phrase;
    bool match_case;
    std::vector<int> holding;  // numbers of the notes below, from 1
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NotesCase; a failure then shows the case's name.
void PrintTo(const NotesCase& c, std::ostream* out) {
    *out << c.name;
}

// The order is part of the data: `holding` in the cases counts from 1 in this list, so a new note
// belongs at the end.
const std::vector<std::string> notes_texts = {
    "Call Mr. ROOFER\r\nat 555-1234", "caf\u00c9 au lait",       "50% off_sale",
    "Nothing of the kind, as a rule", "\u00c4rger mit dem Dach",
};

// Ignoring capitals reaches beyond ASCII, and SQL's pattern characters stand for themselves. Read
// as a LIKE pattern, "5_%" would match inside "555-1234" and "50% off_sale"; as plain text it is
// in neither. The lone "a" is in every note, the last one through "Dach".
const NotesCase notes_cases[] = {
    {"AsciiIgnoringCapitals", "roofer", false, {1}},
    {"AsciiWithRegardToCapitals", "roofer", true, {}},
    {"AsciiInItsOwnCapitals", "ROOFER", true, {1}},
    {"AccentedCapitalIgnored", "CAF\u00e9", false, {2}},
    {"AccentedCapitalTold", "caf\u00e9", true, {}},
    {"AccentedCapitalInItsOwnForm", "caf\u00c9", true, {2}},
    {"AccentedCapitalAtTheStart", "\u00e4RGER", false, {5}},
    {"PercentIsNoWildcard", "50%", false, {3}},
    {"UnderscoreIsNoWildcard", "f_s", false, {3}},
    {"WildcardsMatchOnlyThemselves", "5_%", false, {}},
    {"BackslashIsOrdinary", "\\", false, {}},
    {"QuoteIsOrdinary", "'; DROP TABLE notes; --", false, {}},
    {"PhraseAcrossWords", "of the", false, {4}},
    {"InSeveralNotes", "a", false, {1, 2, 3, 4, 5}},
};

class NotesHolding : public TaskFileTest, public testing::WithParamInterface<NotesCase> {};

TEST_P(NotesHolding, AreTheTasksWhoseNotesHoldThePhrase) {
    auto store = open_store();
    std::vector<TaskId> ids;
    for (const std::string& notes : notes_texts) {
        const Task task = store->add(make_task("Task " + std::to_string(ids.size() + 1)));
        ASSERT_EQ(store->set_notes(task, notes), tracker::ChangeOutcome::stored);
        ids.push_back(task.id);
    }
    // Its text holds "a" but it has no notes, so the case "a" would list a sixth task if the
    // search looked at texts as well.
    store->add(make_task("A task without notes holds nothing, not even a"));
    std::vector<TaskId> expected;
    for (const int number : GetParam().holding) {
        // Note 3 is ids[2]. The vectors are compared whole, so the search must also answer in the
        // order the tasks were added.
        expected.push_back(ids[static_cast<std::size_t>(number - 1)]);
    }
    EXPECT_EQ(store->tasks_with_notes_holding(GetParam().phrase, GetParam().match_case), expected);
    EXPECT_EQ(store->tasks_with_notes_holding("ROOFER", true).size(), 1u);  // notes still there
}

INSTANTIATE_TEST_SUITE_P(Phrases, NotesHolding, testing::ValuesIn(notes_cases),
                         [](const testing::TestParamInfo<NotesCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

// The texts in the order the view shows them. compute_view answers with positions in the list it
// was given, so the same `tasks` has to be used to look them up.
std::vector<std::string> texts_shown(tracker::TaskStore& store, const tracker::SortSpec& sort,
                                     const FilterSpec& filter) {
    const auto tasks = store.all_tasks();
    std::vector<std::string> texts;
    for (const std::size_t position : tracker::compute_view(store, tasks, sort, filter, day_one)) {
        texts.push_back(tasks[position].text);
    }
    return texts;
}

TEST_F(TaskFileTest, PhraseFilterFindsTextAndNotesOfTheFile) {
    auto store = open_store();
    store->add(make_task("Call the roofer", 2));
    const Task quiet = store->add(make_task("Buy nails", 1));
    store->add(make_task("Paint the fence", 3));
    ASSERT_EQ(store->set_notes(quiet, "For the ROOFER's ladder"), tracker::ChangeOutcome::stored);
    FilterSpec filter;
    // Written in the capitals of neither "roofer" nor "ROOFER", so both finds depend on ignoring
    // case. phrase_place is left at its default first, which has to search text and notes.
    filter.phrase = "Roofer";
    EXPECT_EQ(texts_shown(*store, tracker::default_sort(), filter),
              (std::vector<std::string>{"Buy nails", "Call the roofer"}));
    filter.phrase_place = PhrasePlace::notes;
    EXPECT_EQ(texts_shown(*store, tracker::default_sort(), filter),
              (std::vector<std::string>{"Buy nails"}));
    filter.phrase_place = PhrasePlace::text;
    EXPECT_EQ(texts_shown(*store, tracker::default_sort(), filter),
              (std::vector<std::string>{"Call the roofer"}));
}

TEST_F(TaskFileTest, SortFilterAndSavedFiltersComeBackAfterARestart) {
    // `true` sorts descending: "Quarterly tax" is expected before "Call the roofer".
    const tracker::SortSpec by_text{{{tracker::SortField::text, true}}};
    FilterSpec house;
    house.categories = {"HOUSE"};
    FilterSpec urgent;
    urgent.priority = tracker::PriorityFilter::or_higher;
    // A smaller number is a higher priority: with bound 2, the tasks of priority 1 and 2 stay and
    // the one of 7 goes.
    urgent.priority_bound = 2;
    {
        // This store ends with the block, so what is read below comes from the file and not from
        // memory.
        auto store = open_store();
        store->add(make_task("Call the roofer", 1, "HOUSE"));
        store->add(make_task("Quarterly tax", 2, "MONEY"));
        store->add(make_task("Order seed potatoes", 7, "HOUSE"));
        tracker::SavedFilters saved;
        ASSERT_EQ(saved.save('h', "House", house), std::nullopt);
        ASSERT_EQ(saved.save('1', "Urgent", urgent), std::nullopt);
        tracker::write_saved_filters(*store, saved);
        tracker::write_sort(*store, by_text);
        tracker::write_filter(*store, urgent);
    }
    auto store = open_store(tracker::add_days(day_one, 1));
    const tracker::ViewSettings settings = tracker::read_view_settings(*store);
    EXPECT_EQ(settings.sort, by_text);
    EXPECT_EQ(settings.filter, urgent);
    EXPECT_EQ(texts_shown(*store, settings.sort, settings.filter),
              (std::vector<std::string>{"Quarterly tax", "Call the roofer"}));
    // Saved under 'h' and called with 'H': the key ignores capitals.
    const tracker::SavedFilter* called = settings.saved.find('H');
    ASSERT_NE(called, nullptr);
    EXPECT_EQ(called->name, "House");
    EXPECT_EQ(texts_shown(*store, settings.sort, called->filter),
              (std::vector<std::string>{"Order seed potatoes", "Call the roofer"}));
}

TEST_F(TaskFileTest, UnreadableViewSettingsGiveTheDefaults) {
    auto store = open_store();
    EXPECT_EQ(tracker::read_view_settings(*store).sort, tracker::default_sort());
    // The names must be the ones read_view_settings looks up. Under a wrong name the defaults
    // would come back just the same, and the test would prove nothing.
    store->set_setting("list sort", "colour");
    store->set_setting("list filter", "status=maybe");
    store->set_setting("saved filters", "garbage");
    const tracker::ViewSettings settings = tracker::read_view_settings(*store);
    EXPECT_EQ(settings.sort, tracker::default_sort());
    EXPECT_EQ(settings.filter, FilterSpec{});
    EXPECT_TRUE(settings.saved.entries().empty());
}

}  // namespace
}  // namespace tracker_test
