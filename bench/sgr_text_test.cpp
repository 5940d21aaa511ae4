/*
 * Runs the markup conversion on a table of small sources and compares the result byte for byte
 * with the expected escape sequences. The cases cover plain text, colours, section markers,
 * escaped and incomplete tildes, and UTF-8.
 */
#include "bench/sgr_text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ConversionCase {
    const char* name;
    const char* source;
    const char* shown;
};

// GoogleTest finds this by the argument's type and prints the case name instead of the raw
// structure.
void PrintTo(const ConversionCase& c, std::ostream* out) {
    *out << c.name;
}

class MarkupToSgr : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(MarkupToSgr, ShowsWhatTheViewerShows) {
    EXPECT_EQ(bench::markup_to_sgr(GetParam().source), GetParam().shown);
}

// In ColourCarriedOverLines the third line opens with two sequences: the carried colour is set
// before its ~07 is read, and that then resets it.
INSTANTIATE_TEST_SUITE_P(
    Fixture, MarkupToSgr,
    ::testing::Values(
        ConversionCase{"PlainText", "a line\n\n", "a line\n\n"},
        ConversionCase{"ColourWithinALine", "a ~70inverse~07 b\n",
                       "a \x1b[0;30;47minverse\x1b[0m b\n"},
        ConversionCase{"ColourCarriedOverLines", "~0Fbright\nstill\n~07plain\n",
                       "\x1b[0;97;40mbright\x1b[0m\n\x1b[0;97;40mstill\x1b[0m\n"
                       "\x1b[0;97;40m\x1b[0mplain\n"},
        ConversionCase{"BlinkAndLowerCaseDigits", "~8f*~07\n", "\x1b[0;97;40;5m*\x1b[0m\n"},
        ConversionCase{"SectionMarkers", "~#1\n~#2Heading\n", "\nHeading\n"},
        ConversionCase{"EscapedTilde", "~~41\n", "~41\n"},
        ConversionCase{"LoneDigit", "~4 x\n", "4 x\n"},
        ConversionCase{"TildeBeforeOther", "~G ~\n", "~G ~\n"},
        ConversionCase{"Utf8Passes", "\xe2\x94\x80\xc3\xa9\n", "\xe2\x94\x80\xc3\xa9\n"}),
    [](const ::testing::TestParamInfo<ConversionCase>& param) { return param.param.name; });

}  // namespace
