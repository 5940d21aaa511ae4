/*
 * Tests the two matchers that look through a single line of raw bytes, without a viewer.
 * string_matcher answers whether a string occurs, with small letters in the line matching
 * capitals; marker_matcher looks for a tilde, a number sign and a given character, and returns the
 * position after them or null. Neither is given the line's length: the carriage return ends the
 * search, so each line handed to them has to contain one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "viewer/search.h"

namespace {

// A line as the matchers see it: its bytes and its carriage return, and not
// one byte more, so that reading past the line end is a sanitizer finding.
std::vector<std::uint8_t> line_bytes(const std::string& text) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // This byte is the matchers' only sign of the line's end; an empty text still yields one byte
    // to stop at.
    bytes.push_back('\r');
    return bytes;
}

struct StringCase {
    const char* name;
    std::string line;
    std::string string;  // already in capitals, as Find leaves it
    bool found;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const StringCase& c, std::ostream* out) {
    *out << c.name;
}

// For "AAB" in "AAAB", the try from byte 0 fails on the third A, and the next must start at byte
// 1, not after the failed byte, or the hit is lost. Folding covers letters only: clearing the case
// bit of every byte would turn '{' into '[' and the backquote into '@'. Markup is matched as plain
// bytes, so "~07" holds "07", but "He~0Fllo" does not hold "HELLO".
const StringCase string_cases[] = {
    {"RestartsAfterTheByteThatMatchedTheFirstCharacter", "AAAB", "AAB", true},
    {"LowerCaseLineMatchesCapitals", "xaaab", "AAB", true},
    {"MixedCase", "an Abc here", "ABC", true},
    {"OneCharacter", "..q", "Q", true},
    {"AtTheVeryEnd", "the end", "END", true},
    {"NotThere", "nothing here", "ABC", false},
    {"EmptyLine", "", "A", false},
    {"CutByTheLineEnd", "xxAB", "ABC", false},
    {"BlanksAreOrdinaryBytes", "AB X", "AB ", true},
    {"ATrailingBlankMustBeThere", "AB", "AB ", false},
    {"InsideAColourEscape", "~07Hello", "07", true},
    {"AWholeColourEscape", "say ~0Fbright", "~0F", true},
    {"MarkupSplittingAVisibleWordHidesIt", "He~0Fllo", "HELLO", false},
    {"OnlyLettersAreFolded", "{", "[", false},
    {"BackquoteIsNotAnAt", "`", "@", false},
    {"CodePageLettersAreNotFolded", "\x84", "\x8E", false},
    {"CodePageBytesMatchThemselves", "caf\x82", "CAF\x82", true},
};

class StringMatcher : public testing::TestWithParam<StringCase> {};

TEST_P(StringMatcher, FindsTheStringInTheLine) {
    const StringCase& c = GetParam();
    const std::vector<std::uint8_t> line = line_bytes(c.line);
    const std::vector<std::uint8_t> string(c.string.begin(), c.string.end());
    EXPECT_EQ(viewer::string_matcher(line.data(), string.data(), string.size()), c.found);
}

INSTANTIATE_TEST_SUITE_P(Lines, StringMatcher, testing::ValuesIn(string_cases),
                         [](const testing::TestParamInfo<StringCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

TEST(StringMatcherLineEnd, StopsAtTheCarriageReturnThoughTheNextLineWouldCompleteIt) {
    // "AB" matches at bytes 2 and 3, and the 'C' of the next line stands after the line end, so
    // only a matcher that skipped the line end could report a hit.
    const std::string text = "xxAB\r\nCxx\r";
    const std::vector<std::uint8_t> lines(text.begin(), text.end());
    const std::string string = "ABC";
    EXPECT_FALSE(viewer::string_matcher(lines.data(),
                                        reinterpret_cast<const std::uint8_t*>(string.data()), 3));
}

struct MarkerCase {
    const char* name;
    std::string line;
    std::size_t from;  // where the matcher starts reading
    char section;
    // Counted from the start of the line, not from the byte where reading starts; empty when no
    // marker is to be found.
    std::optional<std::size_t> tilde;  // where the found marker's tilde stands
};

void PrintTo(const MarkerCase& c, std::ostream* out) {
    *out << c.name;
}

// Tildes pair up from the left: in "~~~#1" the first two form an escaped tilde and the third opens
// the marker at byte 2, while "~~~~#1" is two pairs and holds none. Pairing depends on where
// reading starts, so "~~#1" read from byte 1 does hold a marker. After "~#", another tilde is
// examined afresh: "~#~#1" matches at byte 2, but in "~#~~#1" it pairs with the next one.
const MarkerCase marker_cases[] = {
    {"AloneOnTheLine", "~#1", 0, '1', 0},
    {"InsideText", "text ~#5 more", 0, '5', 5},
    {"AnotherCharacter", "~#1", 0, '2', std::nullopt},
    {"ComparedExactly", "~#a", 0, 'A', std::nullopt},
    {"ALetterCharacter", "~#A", 0, 'A', 0},
    {"TheTenthSection", "~#0 Heading", 0, '0', 0},
    {"AnEscapedTildeIsNoMarker", "~~#1", 0, '1', std::nullopt},
    {"AfterAnEscapedTilde", "~~~#1", 0, '1', 2},
    {"TwoEscapedTildes", "~~~~#1", 0, '1', std::nullopt},
    {"ATildeAfterTheNumberSignOpensANewCandidate", "~#~#1", 0, '1', 2},
    {"ATildeAfterTheNumberSignPairsWithTheNext", "~#~~#1", 0, '1', std::nullopt},
    {"ASecondNumberSignIsNoCandidate", "~##1", 0, '1', std::nullopt},
    {"ALetterAfterTheTildeIsExaminedOnItsOwn", "~x~#3", 0, '3', 2},
    {"AColourEscapeIsOrdinaryBytes", "~01", 0, '1', std::nullopt},
    {"ColourEscapeBeforeAMarker", "~07~#7", 0, '7', 3},
    {"CutAfterTheNumberSign", "~#", 0, '1', std::nullopt},
    {"CutAfterTheTilde", "ab~", 0, '1', std::nullopt},
    {"CutInsideAnEscapedTilde", "~~", 0, '1', std::nullopt},
    {"StartingPastTheTilde", "~#1", 1, '1', std::nullopt},
    {"StartingOnTheTilde", "a~#1", 1, '1', 1},
    {"StartingOnTheSecondTildeOfAPair", "~~#1", 1, '1', 1},
};

class MarkerMatcher : public testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerMatcher, FindsTheMarkerInTheLine) {
    const MarkerCase& c = GetParam();
    const std::vector<std::uint8_t> line = line_bytes(c.line);
    const std::uint8_t* end =
        viewer::marker_matcher(line.data() + c.from, static_cast<std::uint8_t>(c.section));
    if (!c.tilde) {
        EXPECT_EQ(end, nullptr);
        return;
    }
    // Stops the test on null, since the subtraction below needs a pointer into the line. For "text
    // ~#5 more" the tilde is at 5, so the distance is 8.
    ASSERT_NE(end, nullptr);
    // The matcher hands back the position just after the marker's character.
    EXPECT_EQ(end - line.data(), static_cast<std::ptrdiff_t>(*c.tilde + 3));
}

INSTANTIATE_TEST_SUITE_P(Lines, MarkerMatcher, testing::ValuesIn(marker_cases),
                         [](const testing::TestParamInfo<MarkerCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

}  // namespace
