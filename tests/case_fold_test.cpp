/*
 * Checks how console text in code page 437 is folded to small letters, raised to capitals,
 * searched and compared without regard to case. Two tables feed parameterized tests, each row
 * running as a test of its own under the row's name. Two further tests sweep all 256 byte values,
 * so that folding and capitals are held to each other and not just to the listed letters.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/text/case_fold.h"

namespace {

struct FoldCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::uint8_t byte;
    std::uint8_t folded;
};

// GoogleTest finds this by argument-dependent lookup and shows the name in a failure instead of
// the struct's raw bytes.
void PrintTo(const FoldCase& c, std::ostream* out) {
    *out << c.name;
}

// '@' and '[' are the neighbours of A to Z, so a range that is off by one at either end fails
// here.
const FoldCase fold_cases[] = {
    {"CapitalA", 'A', 'a'},
    {"CapitalZ", 'Z', 'z'},
    {"SmallLetterStays", 'q', 'q'},
    {"AtSignBeforeA", '@', '@'},
    {"BracketAfterZ", '[', '['},
    {"CedillaCapital", 0x80, 0x87},
    {"UmlautU", 0x9A, 0x81},
    {"AcuteE", 0x90, 0x82},
    {"UmlautA", 0x8E, 0x84},
    {"RingA", 0x8F, 0x86},
    {"Ligature", 0x92, 0x91},
    {"UmlautO", 0x99, 0x94},
    {"TildeN", 0xA5, 0xA4},
    {"Sigma", 0xE4, 0xE5},
    {"Phi", 0xE8, 0xED},
    {"SmallWithoutCapitalStays", 0x83, 0x83},  // â
    {"SharpSStays", 0xE1, 0xE1},
    {"GammaWithoutSmallStays", 0xE2, 0xE2},
    {"BoxDrawingStays", 0xC4, 0xC4},
};

class FoldOneByte : public testing::TestWithParam<FoldCase> {};

TEST_P(FoldOneByte, GivesTheSmallPartner) {
    EXPECT_EQ(console::fold_case(GetParam().byte), GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(CodePage437, FoldOneByte, testing::ValuesIn(fold_cases),
                         [](const testing::TestParamInfo<FoldCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

TEST(FoldCase, FoldingTwiceChangesNothing) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end.
    for (int byte = 0; byte < 256; ++byte) {
        const auto once = console::fold_case(static_cast<std::uint8_t>(byte));
        EXPECT_EQ(console::fold_case(once), once) << byte;
    }
}

// Capitals and folding are one table read both ways: a category typed in
// either case is stored once, and compares equal to itself in any case.
TEST(FoldCase, CapitalsAreFoldingReadBackwards) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        const std::string capital = console::in_capitals(one);
        EXPECT_EQ(console::fold_case(capital), console::fold_case(one)) << byte;
        // For example 0x82 gives the capital 0x90, which folds to 0x82 and must rise to 0x90
        // again.
        EXPECT_EQ(console::in_capitals(console::fold_case(capital)), capital) << byte;
    }
    EXPECT_EQ(console::in_capitals("house \x82t\x82 \xe5 \xe1"), "HOUSE \x90T\x90 \xe4 \xe1");
}

struct PhraseCase {
    const char* name;
    std::string text;
    std::string phrase;
    bool match_case;
    std::size_t from;
    // Counted from the start of the text, not from `from`; `none` when the phrase is absent.
    std::size_t found;
};

void PrintTo(const PhraseCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr std::size_t none = std::string::npos;

// In the last row a match begun at 0 fails on its third byte, and the search must resume at 1, not
// after the bytes already matched.
const PhraseCase phrase_cases[] = {
    {"SameCase", "Call the roofer", "roof", false, 0, 9},
    {"CapitalsIgnored", "Call the ROOFER", "roof", false, 0, 9},
    {"CapitalsTold", "Call the ROOFER", "roof", true, 0, none},
    {"CapitalsToldFound", "Call the ROOFER", "ROOF", true, 0, 9},
    {"CodePageLettersFold", "caf\x90 au lait", "CAF\x82", false, 0, 0},
    {"CodePageLettersToldApart", "caf\x90", "caf\x82", true, 0, none},
    {"PhraseLongerThanText", "ab", "abc", false, 0, none},
    {"FromSkipsAnEarlierHit", "ab ab", "AB", false, 1, 3},
    {"FromPastTheEnd", "ab", "a", false, 3, none},
    {"EmptyPhraseAtFrom", "ab", "", false, 1, 1},
    {"RestartsAfterAPartialHit", "aaab", "AAB", false, 0, 1},
};

class FindPhrase : public testing::TestWithParam<PhraseCase> {};

TEST_P(FindPhrase, FindsWhereThePhraseStands) {
    const PhraseCase& c = GetParam();
    EXPECT_EQ(console::find_phrase(c.text, c.phrase, c.match_case, c.from), c.found);
}

INSTANTIATE_TEST_SUITE_P(Texts, FindPhrase, testing::ValuesIn(phrase_cases),
                         [](const testing::TestParamInfo<PhraseCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

TEST(CompareIgnoringCase, OrdersByFoldedBytesThenLength) {
    EXPECT_EQ(console::compare_ignoring_case("HOUSE", "house"), 0);
    EXPECT_LT(console::compare_ignoring_case("apple", "BANANA"), 0);
    EXPECT_GT(console::compare_ignoring_case("Zebra", "apple"), 0);
    EXPECT_LT(console::compare_ignoring_case("car", "CARS"), 0);
    // Holds only if bytes compare as unsigned: 0x87 as a signed char would be negative and sort
    // before 'c'.
    EXPECT_GT(console::compare_ignoring_case("\x80", "c"), 0);  // Ç folds to ç, past ASCII
    EXPECT_TRUE(console::equal_ignoring_case("\x8E\x99", "\x84\x94"));
    EXPECT_FALSE(console::equal_ignoring_case("MONEY", "MONEYS"));
}

}  // namespace
