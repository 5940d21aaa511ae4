/*
 * Runs document::build_document and document::build_banner on small inputs and looks at the
 * variant that comes back, which holds either the built result or a Diagnostic. Tables of accepted
 * and refused inputs drive parameterized tests, and single tests cover the warning and the size
 * limits. Accepted documents from the table and the one at the size limit are also passed to
 * expect_meets_contract, which works out the line table again from the text, so a wrong number in
 * a table row cannot hide a broken image. The banner tests compare the padding before the notice,
 * the notice and the padding after it separately.
 */
#include "viewer/document/document_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace {

using document::Banner;
using document::BuiltDocument;
using document::Diagnostic;
using document::Encoding;

// Built from an iterator pair, so the length comes from the vector and a zero byte would not cut
// the string short.
std::string bytes_of(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// What the viewer relies on, checked from the bytes alone: entry 0 is 0, each
// later entry follows a CR LF, the entries are exactly the positions after
// the CR LF pairs, and CR and LF occur only as such pairs.
void expect_meets_contract(const BuiltDocument& built) {
    const auto& text = built.text;
    const auto& table = built.line_table;
    // Even a document of one line has two entries, its start and the sentinel behind its line end.
    // ASSERT leaves only this helper, so the calling test goes on after a failure here.
    ASSERT_GE(table.size(), 2u);
    // This bound also keeps the cast of i + 2 below from wrapping: a pair at the very end gives i
    // + 2 == text.size(), at most 65535.
    ASSERT_LE(text.size(), 65535u);
    EXPECT_EQ(table.front(), 0u);
    EXPECT_EQ(table.back(), text.size());
    std::vector<std::uint16_t> after_pairs{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // Must come before the look at text[i + 1], which would read past the end for a CR in
            // the last byte.
            ASSERT_LT(i + 1, text.size());
            ASSERT_EQ(text[i + 1], '\n') << "lone CR at " << i;
            after_pairs.push_back(static_cast<std::uint16_t>(i + 2));
            // Steps over the LF of the pair, so the else branch meets only an LF with no CR before
            // it.
            ++i;
        } else {
            ASSERT_NE(text[i], '\n') << "lone LF at " << i;
        }
    }
    // For "a\r\nbc\r\n" the CRs at 1 and 5 give 3 and 7, so the table must be {0, 3, 7}. Comparing
    // whole vectors also catches missing, extra and unordered entries.
    EXPECT_EQ(table, after_pairs);
    const document::Image image = built.image();
    EXPECT_EQ(image.document_length, text.size());
    // The count includes the sentinel: a document of one line has a line_count of 2.
    EXPECT_EQ(image.line_count, table.size());
}

struct Accepted {
    const char* name;
    std::string input;
    Encoding encoding;
    std::string text;  // the image's bytes
    // The start of each line, then a sentinel equal to the length of text.
    std::vector<std::uint16_t> line_table;
    bool warned;  // the last line had no line end
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Accepted. Without it a failure would print the raw bytes of the struct.
void PrintTo(const Accepted& test_case, std::ostream* out) {
    *out << test_case.name;
}

class BuilderAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(BuilderAccepts, BuildsTheImage) {
    const Accepted& c = GetParam();
    auto built = document::build_document(c.input, c.encoding, "doc.txt");
    if (const auto* failure = std::get_if<Diagnostic>(&built)) {
        // FAIL returns from the test body, so the std::get below is reached only when a document
        // is held and cannot throw.
        FAIL() << failure->format("error");
    }
    const auto& document = std::get<BuiltDocument>(built);
    EXPECT_EQ(bytes_of(document.text), c.text);
    EXPECT_EQ(document.line_table, c.line_table);
    // Only the number of warnings is compared here; WarnsWhereTheLastLineEnds checks the position
    // and the wording.
    EXPECT_EQ(document.warnings.size(), c.warned ? 1u : 0u);
    expect_meets_contract(document);
}

// The last number of each line table is the length of the expected text, counted after conversion:
// GlyphsBecomeTheirBytes takes 17 bytes of UTF-8 in and gives six bytes plus CR LF, so 8. The byte
// order mark is a literal of its own because a hex escape runs on over every hex digit that
// follows, and "\xBFab" would be read as one escape.
INSTANTIATE_TEST_SUITE_P(
    Builder, BuilderAccepts,
    testing::Values(
        Accepted{"LfBecomesCrLf", "a\n", Encoding::utf8, "a\r\n", {0, 3}, false},
        Accepted{"CrLfStays", "a\r\nbc\r\n", Encoding::utf8, "a\r\nbc\r\n", {0, 3, 7}, false},
        Accepted{"MixedEndsAndMissingLast",
                 "a\nb\r\nc",
                 Encoding::utf8,
                 "a\r\nb\r\nc\r\n",
                 {0, 3, 6, 9},
                 true},
        Accepted{"OneEmptyLine", "\n", Encoding::utf8, "\r\n", {0, 2}, false},
        // Two line ends at the end: the empty last line is a line, then the sentinel.
        Accepted{"EmptyLastLine", "x\n\n", Encoding::utf8, "x\r\n\r\n", {0, 3, 5}, false},
        Accepted{"MarkupPassesUnchanged",
                 "~70x~#1~~~G\n",
                 Encoding::utf8,
                 "~70x~#1~~~G\r\n",
                 {0, 13},
                 false},
        // The glyphs of the control range stand for their bytes; other
        // characters take their code page 437 byte (é 0x82, ░ 0xB0, NBSP 0xFF).
        Accepted{"GlyphsBecomeTheirBytes",
                 "\u263A\u25BC\u2302\u00E9\u2591\u00A0\n",
                 Encoding::utf8,
                 "\x01\x1F\x7F\x82\xB0\xFF\r\n",
                 {0, 8},
                 false},
        Accepted{"Cp437BytesAsTheyStand",
                 "\x82\xB0\x7F\xFF~41\r\n",
                 Encoding::cp437,
                 "\x82\xB0\x7F\xFF~41\r\n",
                 {0, 9},
                 false},
        Accepted{"Cp437LfAndMissingLast", "A\nB", Encoding::cp437, "A\r\nB\r\n", {0, 3, 6}, true},
        Accepted{"ByteOrderMarkLeftOut",
                 "\xEF\xBB\xBF"
                 "ab\n",
                 Encoding::utf8,
                 "ab\r\n",
                 {0, 4},
                 false}),
    [](const testing::TestParamInfo<Accepted>& param_info) {
        // GoogleTest accepts only letters, digits and underscores in these names and wants each
        // one unique within the suite, so a new row needs a name of that kind.
        return std::string(param_info.param.name);
    });

struct Refused {
    const char* name;
    // Can hold a NUL if the length is given, as Cp437Nul does with 4; built from the bare literal,
    // the string would end after the "a".
    std::string input;
    Encoding encoding;
    int line;
    int column;          // in characters, not bytes
    const char* reason;  // a part of the reason
};

void PrintTo(const Refused& test_case, std::ostream* out) {
    *out << test_case.name;
}

class BuilderRefuses : public testing::TestWithParam<Refused> {};

TEST_P(BuilderRefuses, SaysWhereAndWhy) {
    const Refused& c = GetParam();
    auto built = document::build_document(c.input, c.encoding, "doc.txt");
    const auto* failure = std::get_if<Diagnostic>(&built);
    // Has to stop the test, since the lines below read through the pointer.
    ASSERT_NE(failure, nullptr) << "accepted";
    EXPECT_EQ(failure->file, "doc.txt");
    EXPECT_EQ(failure->line, c.line);
    EXPECT_EQ(failure->column, c.column);
    EXPECT_NE(failure->reason.find(c.reason), std::string::npos) << failure->reason;
    // Pins the whole message, with the word handed to format placed between position and reason.
    // The Tab row gives "doc.txt:2:1: error: " and then the reason.
    EXPECT_EQ(failure->format("error"), "doc.txt:" + std::to_string(c.line) + ":" +
                                            std::to_string(c.column) +
                                            ": error: " + failure->reason);
}

// A bad sequence is reported where it starts: in "a\xE2\x94" the cut-off character begins at
// column 2, not at the end of the input. In "a\r\r\n" the first CR is the lone one, because the
// second forms a pair with the LF. A text of only a byte order mark counts as empty, since the
// mark is left out.
INSTANTIATE_TEST_SUITE_P(
    Builder, BuilderRefuses,
    testing::Values(
        Refused{"EmptyText", "", Encoding::utf8, 1, 1, "empty"},
        Refused{"OnlyAByteOrderMark", "\xEF\xBB\xBF", Encoding::utf8, 1, 1, "empty"},
        Refused{"Tab", "ab\n\tc\n", Encoding::utf8, 2, 1, "tab"},
        Refused{"ControlCharacter", "a\x01\n", Encoding::utf8, 1, 2, "U+0001"},
        Refused{"Delete", "a\x7F\n", Encoding::utf8, 1, 2, "U+007F"},
        Refused{"C1Control", "\xC2\x85\n", Encoding::utf8, 1, 1, "U+0085"},
        Refused{"LoneCarriageReturn", "ab\rc\n", Encoding::utf8, 1, 3, "lone carriage return"},
        Refused{"CarriageReturnAtTheEnd", "ab\r", Encoding::utf8, 1, 3, "lone carriage return"},
        Refused{"CrCrLf", "a\r\r\n", Encoding::utf8, 1, 2, "lone carriage return"},
        // ♪ and ◙ are the glyphs of 0x0D and 0x0A: they would put a lone
        // line-end byte in the image.
        Refused{"GlyphOfCarriageReturn", "x\n\u266A\n", Encoding::utf8, 2, 1, "carriage return"},
        Refused{"GlyphOfLineFeed", "\u25D9\n", Encoding::utf8, 1, 1, "line feed"},
        Refused{"GlyphsMakingAPair", "a\u266A\u25D9b\n", Encoding::utf8, 1, 2, "carriage return"},
        Refused{"InvalidByte", "ab\xFF\n", Encoding::utf8, 1, 3, "invalid UTF-8"},
        Refused{"OverlongForm", "\xC0\xAF\n", Encoding::utf8, 1, 1, "invalid UTF-8"},
        Refused{"Surrogate", "\xED\xA0\x80\n", Encoding::utf8, 1, 1, "invalid UTF-8"},
        Refused{"TruncatedAtTheEnd", "a\xE2\x94", Encoding::utf8, 1, 2, "invalid UTF-8"},
        Refused{"StrayContinuation", "\x80", Encoding::utf8, 1, 1, "invalid UTF-8"},
        // Columns count characters: é takes two bytes but one column.
        Refused{"NoCodePage437Form", "\u00E9\u20AC\n", Encoding::utf8, 1, 2, "U+20AC"},
        Refused{"Emoji", "ok\n\U0001F600\n", Encoding::utf8, 2, 1, "U+1F600"},
        Refused{"Cp437Tab", "a\tb\n", Encoding::cp437, 1, 2, "tab"},
        Refused{"Cp437Nul", std::string("a\0b\n", 4), Encoding::cp437, 1, 2, "U+0000"},
        Refused{"Cp437LoneCarriageReturn", "a\rb\r\n", Encoding::cp437, 1, 2,
                "lone carriage return"}),
    [](const testing::TestParamInfo<Refused>& param_info) {
        return std::string(param_info.param.name);
    });

TEST(Builder, WarnsWhereTheLastLineEnds) {
    auto built = document::build_document("one\ntwo", Encoding::utf8, "doc.txt");
    ASSERT_TRUE(std::holds_alternative<BuiltDocument>(built));
    const auto& warnings = std::get<BuiltDocument>(built).warnings;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].line, 2);
    // "two" fills columns 1 to 3, so the missing line end belongs at column 4.
    EXPECT_EQ(warnings[0].column, 4);
    EXPECT_NE(warnings[0].reason.find("no line end"), std::string::npos);
}

// 819 lines of 78 characters take 80 bytes each once LF becomes CR LF, and a
// last line of 13 characters takes 15: 65,535 bytes, the most the image
// holds. One character more passes the limit with the last line's LF.
TEST(Builder, AcceptsUpToTheLimitAndRefusesOneByteMore) {
    std::string text;
    for (int i = 0; i < 819; ++i) {
        text += std::string(78, 'x') + "\n";
    }
    const std::string at_limit = text + std::string(13, 'y') + "\n";
    auto built = document::build_document(at_limit, Encoding::utf8, "big.txt");
    ASSERT_TRUE(std::holds_alternative<BuiltDocument>(built));
    const auto& document = std::get<BuiltDocument>(built);
    EXPECT_EQ(document.text.size(), 65535u);
    // 819 full lines, the short last line and the sentinel make 821 entries.
    EXPECT_EQ(document.line_table.size(), 821u);
    // 65535 is also the largest value a 16-bit entry can hold, so the sentinel still fits at the
    // limit.
    EXPECT_EQ(document.line_table.back(), 65535u);
    expect_meets_contract(document);

    const std::string over = text + std::string(14, 'y') + "\n";
    auto refused = document::build_document(over, Encoding::utf8, "big.txt");
    const auto* failure = std::get_if<Diagnostic>(&refused);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->line, 820);
    // The 14 characters still fit, at 65,534 bytes. The refusal therefore points at the line end
    // behind them, in column 15.
    EXPECT_EQ(failure->column, 15);
    EXPECT_NE(failure->reason.find("limit of 65535 bytes"), std::string::npos) << failure->reason;
}

// A line end that the builder adds counts towards the limit too.
TEST(Builder, TheAddedLineEndCountsTowardsTheLimit) {
    std::string text;
    for (int i = 0; i < 819; ++i) {
        text += std::string(78, 'x') + "\n";
    }
    text += std::string(14, 'y');  // 65,520 + 14 + the added CR LF = 65,536
    auto refused = document::build_document(text, Encoding::utf8, "big.txt");
    const auto* failure = std::get_if<Diagnostic>(&refused);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->line, 820);
    // The same position as for a line end that is present in the input: the place behind the last
    // character.
    EXPECT_EQ(failure->column, 15);
    EXPECT_NE(failure->reason.find("limit of 65535 bytes"), std::string::npos) << failure->reason;
}

// Positions within a line are 16-bit signed in the viewer, so a line stops
// at 32,767 bytes: the next character is refused where it stands.
TEST(Builder, RefusesALineLongerThanTheViewerCanShiftTo) {
    // The short first line shows that the limit is counted from the start of a line and not from
    // the start of the text.
    const std::string longest = "a\n" + std::string(32767, 'x') + "\n";
    ASSERT_TRUE(std::holds_alternative<BuiltDocument>(
        document::build_document(longest, Encoding::utf8, "wide.txt")));

    // The extra character takes three bytes in UTF-8 but one column, so the refusal is expected at
    // column 32768. The whole text stays far below 65,535 bytes, so the limit on the image cannot
    // be what refuses it.
    const std::string wider = "a\n" + std::string(32767, 'x') + "\u2500\n";
    auto refused = document::build_document(wider, Encoding::utf8, "wide.txt");
    const auto* failure = std::get_if<Diagnostic>(&refused);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->line, 2);
    EXPECT_EQ(failure->column, 32768);
    EXPECT_NE(failure->reason.find("line too long"), std::string::npos) << failure->reason;
}

struct BannerCase {
    const char* name;
    std::string input;
    // The padding on the left, which is half of the spare bytes rounded down: one character leaves
    // 79 spare, so 39 before and 40 after.
    int nuls_before;
    std::string notice;  // the notice's code page 437 bytes
};

void PrintTo(const BannerCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class BannerCentring : public testing::TestWithParam<BannerCase> {};

TEST_P(BannerCentring, CentresTheNoticeWithNuls) {
    const BannerCase& c = GetParam();
    auto built = document::build_banner(c.input, "banner.txt");
    if (const auto* failure = std::get_if<Diagnostic>(&built)) {
        FAIL() << failure->format("error");
    }
    const Banner& banner = std::get<Banner>(built);
    const auto before = static_cast<std::size_t>(c.nuls_before);
    // The subtraction is unsigned, so a row must keep nuls_before plus the length of the notice at
    // 80 or less. For 73 characters it gives 80 - 3 - 73 = 4.
    const std::size_t after = 80 - before - c.notice.size();
    // The three slices follow one another and together cover 80 bytes, so a notice shifted by one
    // byte fails at least one of them.
    EXPECT_EQ(std::string(banner.begin(), banner.begin() + c.nuls_before),
              std::string(before, '\0'));
    EXPECT_EQ(std::string(banner.begin() + c.nuls_before,
                          banner.begin() + c.nuls_before + static_cast<long>(c.notice.size())),
              c.notice);
    EXPECT_EQ(std::string(banner.end() - static_cast<long>(after), banner.end()),
              std::string(after, '\0'));
}

// Shared by three rows that differ only in their line end. The same 3 NULs in each show that the
// line end is neither counted nor copied.
const std::string notice_73(73, 'N');

// With 79 characters the one spare byte goes to the right, so none stands before the notice. For
// an empty notice the rows put all 80 NULs before it and leave the last slice empty.
INSTANTIATE_TEST_SUITE_P(
    Builder, BannerCentring,
    testing::Values(
        // 7 spare bytes: the left side takes the smaller half.
        BannerCase{"SeventyThree", notice_73, 3, notice_73},
        BannerCase{"SeventyThreeWithLf", notice_73 + "\n", 3, notice_73},
        BannerCase{"SeventyThreeWithCrLf", notice_73 + "\r\n", 3, notice_73},
        BannerCase{"Eighty", std::string(80, 'E'), 0, std::string(80, 'E')},
        BannerCase{"SeventyNine", std::string(79, 'E'), 0, std::string(79, 'E')},
        BannerCase{"One", "A\n", 39, "A"},
        BannerCase{"ByteOrderMarkLeftOut",
                   "\xEF\xBB\xBF"
                   "A\n",
                   39, "A"},
        BannerCase{"OnlyAByteOrderMark", "\xEF\xBB\xBF\n", 80, ""}, BannerCase{"Empty", "", 80, ""},
        // Length in characters: 80 double-line glyphs of three UTF-8 bytes each.
        BannerCase{"EightyGlyphs",
                   [] {
                       // Joined in a loop because the repeating constructor of std::string takes a
                       // single char, and this glyph is three bytes long. The 240 bytes of input
                       // must give 80 bytes of banner.
                       std::string s;
                       for (int i = 0; i < 80; ++i) {
                           s += "\u2550";
                       }
                       return s;
                   }(),
                   0, std::string(80, '\xCD')},
        BannerCase{"TwoAccentedLetters", "\u00E9\u00E9", 39, "\x82\x82"}),
    [](const testing::TestParamInfo<BannerCase>& param_info) {
        return std::string(param_info.param.name);
    });

struct BannerRefusal {
    const char* name;
    std::string input;
    int line;
    int column;
    const char* reason;
};

void PrintTo(const BannerRefusal& test_case, std::ostream* out) {
    *out << test_case.name;
}

class BannerRefuses : public testing::TestWithParam<BannerRefusal> {};

TEST_P(BannerRefuses, SaysWhereAndWhy) {
    const BannerRefusal& c = GetParam();
    auto built = document::build_banner(c.input, "banner.txt");
    const auto* failure = std::get_if<Diagnostic>(&built);
    ASSERT_NE(failure, nullptr) << "accepted";
    EXPECT_EQ(failure->file, "banner.txt");
    EXPECT_EQ(failure->line, c.line);
    EXPECT_EQ(failure->column, c.column);
    EXPECT_NE(failure->reason.find(c.reason), std::string::npos) << failure->reason;
}

// A line end after the notice is accepted, as the rows above show, but text behind it is refused
// where the second line starts. A notice that is too long is refused at the first character that
// does not fit, column 81.
INSTANTIATE_TEST_SUITE_P(
    Builder, BannerRefuses,
    testing::Values(BannerRefusal{"EightyOne", std::string(81, 'L') + "\n", 1, 81, "81"},
                    BannerRefusal{"TwoLines", "first\nsecond\n", 2, 1, "one line"},
                    BannerRefusal{"Tab", "a\tb", 1, 2, "tab"},
                    BannerRefusal{"NoCodePage437Form", "\u20AC", 1, 1, "U+20AC"}),
    [](const testing::TestParamInfo<BannerRefusal>& param_info) {
        return std::string(param_info.param.name);
    });

}  // namespace
