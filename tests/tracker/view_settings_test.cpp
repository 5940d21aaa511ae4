/*
 * Checks what is kept and shown of a view's settings: the text form of filters and sort orders,
 * the list of saved filters, and the title that describes a filter. The text form is the base,
 * since a saved filter's line holds a key, a name and a filter text parted by colons. Reading is
 * strict for a single filter or sort, where one bad part refuses the whole text, but tolerant for
 * a saved list, where a bad line is dropped and the rest kept. The title shows a saved filter's
 * name if the filter matches one, and otherwise its conditions in words.
 */
#include <gtest/gtest.h>

#include <string>

#include "tracker/view/filter_title.h"
#include "tracker/view/saved_filters.h"
#include "tracker/view/spec_text.h"

namespace {

using tracker::Date;
using tracker::DateFormat;
using tracker::DueFilter;
using tracker::FilterSpec;
using tracker::PhrasePlace;
using tracker::PriorityFilter;
using tracker::SavedFilterRefusal;
using tracker::SavedFilters;
using tracker::StatusFilter;

FilterSpec open_clients_this_month() {
    FilterSpec filter;
    filter.categories = {"CLIENTS"};
    filter.status = StatusFilter::open;
    filter.due = DueFilter::this_month;
    filter.priority = PriorityFilter::or_higher;
    filter.priority_bound = 3;
    return filter;
}

// The parts come out in a fixed order, whatever order the fields were set in. Signs with a meaning
// in the text are escaped inside the phrase: "50%; a=b" becomes "50%25%3B%20a%3Db", so its
// semicolon cannot end the part early.
TEST(SpecText, FilterIsWrittenInPlainParts) {
    FilterSpec filter = open_clients_this_month();
    filter.phrase = "50%; a=b";
    filter.phrase_place = PhrasePlace::notes;
    filter.match_case = true;
    filter.repeat = tracker::RepeatFilter::not_repeating;
    EXPECT_EQ(tracker::filter_to_text(filter),
              "category=CLIENTS;due=month;status=open;repeat=no;priority=or-higher,3;"
              "phrase=50%25%3B%20a%3Db;place=notes;case=exact");
    EXPECT_EQ(tracker::filter_from_text(tracker::filter_to_text(filter)), filter);
    filter.repeat = tracker::RepeatFilter::repeating;
    EXPECT_EQ(tracker::filter_from_text(tracker::filter_to_text(filter)), filter);
    EXPECT_EQ(tracker::filter_to_text(FilterSpec{}), "");
}

// Putting the earlier date first gives one range one text, however it was typed.
TEST(SpecText, BackwardsRangeIsWrittenInOrder) {
    FilterSpec filter;
    filter.due = DueFilter::between;
    filter.due_from = Date{1986, 3, 31};
    filter.due_to = Date{1986, 3, 1};
    EXPECT_EQ(tracker::filter_to_text(filter), "due=between,1986-03-01,1986-03-31");
}

// Builds a phrase of the 255 byte values from 1 up, leaving out zero.
TEST(SpecText, EveryByteOfAPhraseComesBack) {
    FilterSpec filter;
    for (int byte = 1; byte < 256; ++byte) {
        filter.phrase += static_cast<char>(byte);
    }
    const std::string text = tracker::filter_to_text(filter);
    // A colon or line break left as it is would split the entry when the filter is stored in a
    // saved list, which uses both as separators.
    EXPECT_EQ(text.find_first_of(":\n"), std::string::npos);
    EXPECT_EQ(tracker::filter_from_text(text), filter);
}

struct RefusedCase {
    const char* name;
    std::string text;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

// Most rows are one step away from a valid text. 1979-12-31 is the day before the first date
// accepted, "%3b" differs from the written form only in its small letter, and "status=open;" has
// nothing but a semicolon too many.
const RefusedCase refused_filters[] = {
    {"UnknownPart", "colour=red"},
    {"NoEquals", "status"},
    {"PartTwice", "status=open;status=finished"},
    {"UnknownStatus", "status=maybe"},
    {"UnknownRepeat", "repeat=sometimes"},
    {"BetweenWithoutDates", "due=between"},
    {"TodayWithDates", "due=today,1986-03-01,1986-03-31"},
    {"DateOutOfRange", "due=between,1979-12-31,1986-03-01"},
    {"PriorityOutOfRange", "priority=or-higher,0"},
    {"PriorityMissing", "priority=or-lower"},
    {"BadEscape", "phrase=a%2"},
    {"SmallHexDigits", "phrase=%3b"},
    {"RawSpace", "phrase=a b"},
    {"EmptyPhrase", "phrase="},
    {"PlaceWithoutPhrase", "place=notes"},
    {"EmptyCategory", "category=HOUSE,,CAR"},
    {"TrailingSemicolon", "status=open;"},
};

class RefusedFilterText : public testing::TestWithParam<RefusedCase> {};

// A refused text must give nullopt and not an empty filter, because an empty filter would show
// every task.
TEST_P(RefusedFilterText, ReadsAsNothing) {
    EXPECT_EQ(tracker::filter_from_text(GetParam().text), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Texts, RefusedFilterText, testing::ValuesIn(refused_filters),
                         [](const testing::TestParamInfo<RefusedCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

// A minus after a field means descending. The four-field text names no field twice and is refused
// for its length. An empty text is refused too, although for filters it is how the empty filter is
// written.
TEST(SpecText, SortOrdersReadAndRefused) {
    const auto sort = tracker::sort_from_text("category,due-");
    ASSERT_TRUE(sort);
    EXPECT_EQ(sort->keys.size(), 2u);
    EXPECT_TRUE(sort->keys[1].descending);
    EXPECT_EQ(tracker::sort_to_text(*sort), "category,due-");
    EXPECT_EQ(tracker::sort_from_text("priority,priority"), std::nullopt);
    EXPECT_EQ(tracker::sort_from_text("priority,due,text,category"), std::nullopt);
    EXPECT_EQ(tracker::sort_from_text("colour"), std::nullopt);
    EXPECT_EQ(tracker::sort_from_text(""), std::nullopt);
}

FilterSpec with_phrase(const std::string& phrase) {
    FilterSpec filter;
    filter.phrase = phrase;
    return filter;
}

// Fills the list with 1 to 9, 0 and A to J, twenty keys in all. Being full stops a new key but not
// a save under a key in use, and lower-case 'c' counts as 'C'.
TEST(SavedFilters, TwentyAtMostAndAKeyInUseIsReplaced) {
    SavedFilters saved;
    const std::string keys = "1234567890ABCDEFGHIJ";
    for (const char key : keys) {
        // The braces make a one-character string of the key, so the twenty filters differ from
        // each other.
        ASSERT_EQ(saved.save(key, std::string("Filter ") + key, with_phrase({key})), std::nullopt);
    }
    EXPECT_EQ(saved.free_key(), std::nullopt);
    EXPECT_EQ(saved.save('K', "One more", FilterSpec{}), SavedFilterRefusal::full);
    EXPECT_EQ(saved.save('c', "Replaced", with_phrase("new")), std::nullopt);
    // find returns a pointer that is null when nothing is saved under the key, so it is checked
    // before the name is read.
    ASSERT_NE(saved.find('C'), nullptr);
    EXPECT_EQ(saved.find('C')->name, "Replaced");
    EXPECT_EQ(saved.entries().size(), 20u);
    // Removing one entry makes its key the next free one and leaves room for 'K', which was
    // refused while the list was full.
    EXPECT_EQ(saved.remove('5'), std::nullopt);
    EXPECT_EQ(saved.free_key(), std::optional<char>('5'));
    EXPECT_EQ(saved.save('K', "One more", FilterSpec{}), std::nullopt);
}

// Names are compared without regard to capitals, so "WORK" collides with "Work", but an entry does
// not collide with itself when renamed. The refused saves must leave nothing behind: 'H' is still
// unknown when it is renamed.
TEST(SavedFilters, NamesAndKeysAreChecked) {
    SavedFilters saved;
    ASSERT_EQ(saved.save('w', "Work", open_clients_this_month()), std::nullopt);
    EXPECT_EQ(saved.save('!', "Bang", FilterSpec{}), SavedFilterRefusal::bad_key);
    EXPECT_EQ(saved.save('H', "", FilterSpec{}), SavedFilterRefusal::empty_name);
    EXPECT_EQ(saved.save('H', std::string(25, 'x'), FilterSpec{}), SavedFilterRefusal::long_name);
    EXPECT_EQ(saved.save('H', "WORK", FilterSpec{}), SavedFilterRefusal::name_taken);
    EXPECT_EQ(saved.rename('H', "Home"), SavedFilterRefusal::no_such_key);
    EXPECT_EQ(saved.rename('W', "work"), std::nullopt);  // its own name in other capitals
    EXPECT_EQ(saved.find('w')->name, "work");
    EXPECT_EQ(saved.remove('Z'), SavedFilterRefusal::no_such_key);
    // Looks an entry up by its filter instead of its key. The key saved as 'w' comes back as 'W'.
    EXPECT_EQ(saved.find(open_clients_this_month())->key, 'W');
}

// Key order is 1 to 9, then 0, then the letters, so entries saved as Q, 2, 0 are listed as 2, 0,
// Q. The first name contains a colon and a line break, the two separators of the text, and has to
// survive both.
TEST(SavedFilters, ComeBackFromTheirTextInKeyOrder) {
    SavedFilters saved;
    ASSERT_EQ(saved.save('Q', "Clients: now\n", open_clients_this_month()), std::nullopt);
    ASSERT_EQ(saved.save('2', "Roof", with_phrase("roof")), std::nullopt);
    ASSERT_EQ(saved.save('0', "All", FilterSpec{}), std::nullopt);
    const SavedFilters back = SavedFilters::from_text(saved.to_text());
    EXPECT_EQ(back.entries(), saved.entries());
    ASSERT_EQ(back.entries().size(), 3u);
    EXPECT_EQ(back.entries()[0].key, '2');
    EXPECT_EQ(back.entries()[1].key, '0');
    EXPECT_EQ(back.entries()[2].key, 'Q');
}

// Two of the seven lines remain. For a key that appears twice the first line wins, unlike save,
// which replaces the entry. The last line counts although no line break follows it.
TEST(SavedFilters, UnreadableLinesAreLeftOut) {
    const SavedFilters saved = SavedFilters::from_text(
        "1:Good:status=open\n"
        "garbage\n"
        "2:Bad%2:status=open\n"
        "3:Bad filter:status=maybe\n"
        "1:Same key again:status=finished\n"
        "?:Bad key:status=open\n"
        "4:Last:due=today");
    ASSERT_EQ(saved.entries().size(), 2u);
    EXPECT_EQ(saved.entries()[0].name, "Good");
    EXPECT_EQ(saved.entries()[1].name, "Last");
}

struct TitleCase {
    const char* name;
    std::size_t width;
    std::string title;
};

void PrintTo(const TitleCase& c, std::ostream* out) {
    *out << c.name;
}

// The whole title is 58 characters long, so 58 fits and 57 does not. Parts are dropped from the
// end until the rest fits with three dots: at 33, two parts take 29 + 3 = 32, while three would
// take 38. At 10 even the first part is cut, to 7 characters plus dots, and at 3 the dots are left
// out.
const TitleCase title_cases[] = {
    {"Whole", 80, "CLIENTS/HOUSE, due this month, open, pri 1-3, notes \"roof\""},
    {"JustFits", 58, "CLIENTS/HOUSE, due this month, open, pri 1-3, notes \"roof\""},
    {"LastPartLeftOut", 57, "CLIENTS/HOUSE, due this month, open, pri 1-3..."},
    {"TwoParts", 33, "CLIENTS/HOUSE, due this month..."},
    {"FirstPartOnly", 20, "CLIENTS/HOUSE..."},
    {"FirstPartCut", 10, "CLIENTS..."},
    {"TooNarrowForDots", 3, "CLI"},
};

class FilterTitle : public testing::TestWithParam<TitleCase> {};

// The categories are given as HOUSE, CLIENTS and appear in alphabetical order. The saved list is
// empty, so no name can take the place of the parts.
TEST_P(FilterTitle, IsCutAtWholeParts) {
    FilterSpec filter = open_clients_this_month();
    filter.categories = {"HOUSE", "CLIENTS"};
    filter.phrase = "roof";
    filter.phrase_place = PhrasePlace::notes;
    EXPECT_EQ(
        tracker::filter_title(filter, SavedFilters{}, DateFormat::month_day_year, GetParam().width),
        GetParam().title);
}

// The prefix makes the full suite name Widths/FilterTitle, which keeps these cases apart from the
// plain FilterTitle tests below.
INSTANTIATE_TEST_SUITE_P(Widths, FilterTitle, testing::ValuesIn(title_cases),
                         [](const testing::TestParamInfo<TitleCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

// The filter is built anew for the lookup, so it is matched by its contents. An empty filter gives
// an empty title.
TEST(FilterTitle, SavedFilterGoesByItsNameAndNoFilterByNothing) {
    SavedFilters saved;
    ASSERT_EQ(saved.save('C', "Clients now", open_clients_this_month()), std::nullopt);
    EXPECT_EQ(tracker::filter_title(open_clients_this_month(), saved, DateFormat::iso, 30),
              "Clients now");
    EXPECT_EQ(tracker::filter_title(FilterSpec{}, saved, DateFormat::iso, 30), "");
}

// The backwards range is shown with its earlier date first. From priority 9 downward there is only
// 9 itself, so the part reads "pri 9" and not a span.
TEST(FilterTitle, RangeInTheDateFormatAndPriorityBounds) {
    FilterSpec filter;
    filter.due = DueFilter::between;
    filter.due_from = Date{1986, 3, 31};
    filter.due_to = Date{1986, 3, 1};
    filter.priority = PriorityFilter::or_lower;
    filter.priority_bound = 9;
    EXPECT_EQ(tracker::filter_parts(filter, DateFormat::day_month_year),
              (std::vector<std::string>{"due 01/03/86-31/03/86", "pri 9"}));
}

}  // namespace
