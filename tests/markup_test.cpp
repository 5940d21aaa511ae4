// The one reading of the markup that the line renderer and the statistics share.

#include "viewer/document/markup.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using document::markup::next_token;
using Kind = document::markup::Token::Kind;

struct TokenCase {
    std::string_view bytes;  // the token is read from the start, up to the end of these
    Kind kind;
    int value;
    std::size_t length;
};

class NextToken : public testing::TestWithParam<TokenCase> {};

TEST_P(NextToken, ReadsOneTokenWithinTheText) {
    const TokenCase& c = GetParam();
    const auto* p = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    const document::markup::Token token = next_token(p, p + c.bytes.size());
    EXPECT_EQ(token.kind, c.kind) << c.bytes;
    EXPECT_EQ(token.value, c.value) << c.bytes;
    EXPECT_EQ(token.length, c.length) << c.bytes;
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, NextToken,
    testing::Values(
        TokenCase{"\r\n", Kind::line_end, '\r', 1}, TokenCase{"\n", Kind::line_end, '\n', 1},
        TokenCase{"a~", Kind::character, 'a', 1}, TokenCase{"~~x", Kind::escaped_tilde, '~', 2},
        TokenCase{"~1Fx", Kind::colour, 0x1F, 3}, TokenCase{"~aBx", Kind::colour, 0xAB, 3},
        TokenCase{"~1x", Kind::lone_tilde, '~', 1},
        TokenCase{"~1", Kind::lone_tilde, '~', 1},  // the text ends after the digit
        TokenCase{"~#5x", Kind::section_marker, '5', 3},
        TokenCase{"~#\r\n", Kind::section_marker, '\r', 3},
        TokenCase{"~#", Kind::section_marker, 0, 2},  // no marker character left
        TokenCase{"~G1", Kind::character, '~', 1}, TokenCase{"~", Kind::character, '~', 1}));

}  // namespace
