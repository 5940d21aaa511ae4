#include <gtest/gtest.h>

#include <string>

#include "tracker/screens/task_form.h"

namespace {

using tracker::Date;
using tracker::DateFormat;
using tracker::FormField;
using tracker::FormValues;

constexpr Date today{1986, 3, 13};

struct CheckCase {
    const char* name;
    FormValues values;
    bool stored;
    FormField wrong_field;
};

std::ostream& operator<<(std::ostream& out, const CheckCase& c) {
    return out << c.name;
}

class FormCheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(FormCheckTest, StoresOrNamesTheWrongField) {
    const auto check =
        tracker::check_form(GetParam().values, tracker::Task{}, today, DateFormat::month_day_year);
    EXPECT_EQ(check.task.has_value(), GetParam().stored) << check.message;
    if (!GetParam().stored) {
        EXPECT_EQ(check.wrong_field, GetParam().wrong_field);
        EXPECT_FALSE(check.message.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    TaskForm, FormCheckTest,
    testing::Values(
        CheckCase{"Complete", {"Pay the rent", "2", "money", "eom", ""}, true, {}},
        CheckCase{"OnlyText", {"Pay the rent", "5", "", "", ""}, true, {}},
        CheckCase{"EmptyText", {"   ", "5", "", "", ""}, false, FormField::text},
        CheckCase{"PriorityZero", {"x", "0", "", "", ""}, false, FormField::priority},
        CheckCase{"PriorityLetter", {"x", "a", "", "", ""}, false, FormField::priority},
        CheckCase{"PriorityEmpty", {"x", "", "", "", ""}, false, FormField::priority},
        CheckCase{"CategoryWithSpace", {"x", "5", "TWO WORDS", "", ""}, false, FormField::category},
        CheckCase{"CategoryWithDigit", {"x", "5", "CAR2", "", ""}, false, FormField::category},
        CheckCase{"DueUnreadable", {"x", "5", "", "someday", ""}, false, FormField::due},
        CheckCase{"DoneUnreadable", {"x", "5", "", "", "", "13/45/86"}, false, FormField::done},
        CheckCase{"Repeating", {"x", "5", "", "today", "every 2w on fri", ""}, true, {}},
        CheckCase{"RepeatUnreadable",
                  {"x", "5", "", "today", "now and then", ""},
                  false,
                  FormField::repeat},
        CheckCase{"RepeatWithoutDue", {"x", "5", "", "", "weekly", ""}, false, FormField::due}));

TEST(TaskForm, ReadsTheFieldsIntoTheTask) {
    tracker::Task base;
    base.id = 7;
    base.version = 3;
    const auto check = tracker::check_form({"  Pay the rent ", "2", " money", "eom", "", "today"},
                                           base, today, DateFormat::month_day_year);
    ASSERT_TRUE(check.task.has_value());
    EXPECT_EQ(check.task->id, 7);
    EXPECT_EQ(check.task->version, 3);
    EXPECT_EQ(check.task->text, "Pay the rent");
    EXPECT_EQ(check.task->priority, 2);
    EXPECT_EQ(check.task->category, "MONEY");
    EXPECT_EQ(check.task->due, (Date{1986, 3, 31}));
    EXPECT_EQ(check.task->done, today);
}

TEST(TaskForm, OffersTheCategoriesThatBeginWithWhatIsTyped) {
    const std::vector<std::string> in_use = {"CAR", "CLIENTS", "HOUSE"};
    EXPECT_EQ(tracker::offered_categories(in_use, "c"),
              (std::vector<std::string>{"CAR", "CLIENTS"}));
    EXPECT_EQ(tracker::offered_categories(in_use, "cl"), (std::vector<std::string>{"CLIENTS"}));
    EXPECT_EQ(tracker::offered_categories(in_use, "x"), (std::vector<std::string>{}));
    EXPECT_EQ(tracker::offered_categories(in_use, ""), in_use);
}

}  // namespace
