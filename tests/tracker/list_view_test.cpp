/*
 * Checks the text of the task list screen: rows of tasks, column heads, the top row, and messages
 * shortened to fit. Expected rows are written without trailing blanks, so results pass through a
 * helper that strips them, while the full width of 80 is checked separately. A fixed day takes the
 * place of the clock, which keeps the overdue mark and the weekday the same on each run.
 */
#include "tracker/screens/list_view.h"
#include "tracker/screens/screen_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tracker::Date;
using tracker::DateFormat;
using tracker::Task;

constexpr Date today{1986, 3, 13};

Task make_task(int priority, std::optional<Date> due, std::optional<Date> done,
               std::string category, std::string text) {
    Task task;
    task.priority = priority;
    task.due = due;
    task.done = done;
    task.category = std::move(category);
    task.text = std::move(text);
    return task;
}

// In a text of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole text is
// erased.
std::string trimmed_end(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

struct RowCase {
    const char* name;
    Task task;
    DateFormat format;
    std::string row;
};

std::ostream& operator<<(std::ostream& out, const RowCase& c) {
    return out << c.name;
}

class TaskRowTest : public testing::TestWithParam<RowCase> {};

TEST_P(TaskRowTest, ShowsTheColumnsOfTheCatalogPicture) {
    const std::string row = tracker::task_row(GetParam().task, today, GetParam().format);
    EXPECT_EQ(row.size(), 80u);
    EXPECT_EQ(trimmed_end(row), GetParam().row);
}

// With short dates the due day starts at column 5, the done day at 15, the category at 25 and the
// text at 36, which leaves 80 - 36 = 44 columns: 70 letters are cut to 44. A done task has
// "(done)" in the last six columns and no exclamation point, though its due day is past.
INSTANTIATE_TEST_SUITE_P(
    ListView, TaskRowTest,
    testing::Values(
        RowCase{"DueToday", make_task(1, Date{1986, 3, 13}, {}, "HOUSE", "Call the roofer"),
                DateFormat::month_day_year, " 1   03/13/86            HOUSE      Call the roofer"},
        RowCase{"NoDates", make_task(5, {}, {}, "READING", "Finish the library book"),
                DateFormat::month_day_year,
                " 5                       READING    Finish the library book"},
        RowCase{"OverdueCarriesAnExclamationPoint",
                make_task(2, Date{1986, 3, 10}, {}, "CAR", "Inspection sticker"),
                DateFormat::month_day_year,
                " 2   03/10/86!           CAR        Inspection sticker"},
        RowCase{"DoneSaysSoAtTheEnd",
                make_task(4, Date{1986, 3, 10}, Date{1986, 3, 12}, "MONEY", "Renew the insurance"),
                DateFormat::month_day_year,
                " 4   03/10/86  03/12/86  MONEY      Renew the insurance" + std::string(19, ' ') +
                    "(done)"},
        RowCase{"IsoDatesWidenTheColumns",
                make_task(3, Date{1986, 3, 21}, {}, "HOUSE", "Order seed potatoes"),
                DateFormat::iso, " 3   1986-03-21              HOUSE      Order seed potatoes"},
        RowCase{"LongTextEndsAtTheRowsEnd", make_task(5, {}, {}, "", std::string(70, 'x')),
                DateFormat::month_day_year, " 5" + std::string(34, ' ') + std::string(44, 'x')}));

TEST(ListView, ColumnHeadsFollowTheDateWidth) {
    EXPECT_EQ(trimmed_end(tracker::column_heads(tracker::ListColumns(DateFormat::month_day_year))),
              "Pri  Due       Done      Category   Task");
    // Each ISO date is two columns wider, so the category moves from column 25 to 29 and the task
    // from 36 to 40.
    EXPECT_EQ(trimmed_end(tracker::column_heads(tracker::ListColumns(DateFormat::iso))),
              "Pri  Due         Done        Category   Task");
}

TEST(ListView, TopRowNamesTheFileTheDayAndTheCounts) {
    EXPECT_EQ(trimmed_end(tracker::top_row("HOME.TSK", today, DateFormat::month_day_year, {23, 4})),
              "Taskwright 2.0      HOME.TSK      Thu 03/13/86      23 open, 4 due");
    const std::string long_name(60, 'n');
    const std::string row = tracker::top_row(long_name, today, DateFormat::month_day_year, {23, 4});
    EXPECT_EQ(row.size(), 80u);
    // The position found in the full row also holds in the trimmed one, since only its end was
    // cut.
    EXPECT_EQ(trimmed_end(row).substr(row.find("Thu")), "Thu 03/13/86      23 open, 4 due");
}

}  // namespace

namespace {

// A message too long for its row ends at a word with a sign that there is more.
TEST(FittedMessage, IsCutAtAWordWithASign) {
    struct Case {
        const char* text;
        std::size_t width;
        const char* shown;
    };
    // The three dots count towards the width. Of 20 columns 17 are left, which end inside
    // "cannot", so the cut falls back to the blank before it. A first word that is itself too long
    // is cut inside: 9 letters and 3 dots fill 12.
    for (const Case& c : {Case{"fits as it is", 13, "fits as it is"},
                          Case{"Settings file: cannot read it", 20, "Settings file:..."},
                          Case{"Averyveryveryverylongword and more", 12, "Averyvery..."}}) {
        EXPECT_EQ(tracker::fitted(c.text, c.width), c.shown) << c.text;
    }
}

}  // namespace
