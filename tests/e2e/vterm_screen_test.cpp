#include "tests/e2e/vterm_screen.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using e2e::utf8;
using e2e::VtermScreen;

// A status row's text: ASCII, then glyphs of two and three bytes.
const std::string line = "Keys=" + utf8(U'\u2191') + "," + utf8(U'\u2193') + " " + utf8(U'\u00e9') +
                         utf8(U'\u2591') + "x";

// A read of the terminal may end anywhere, inside a character too; the screen
// shows the same either way.
class PieceOfOutput : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PieceOfOutput, EndingAnywhereShowsTheSameCharacters) {
    VtermScreen screen(2, 20);
    const std::string bytes = "\x1b[H" + line;
    const std::size_t cut = GetParam();
    screen.feed(std::string_view(bytes).substr(0, cut));
    screen.feed(std::string_view(bytes).substr(cut));
    EXPECT_EQ(screen.row_text(0).substr(0, line.size()), line);
}

INSTANTIATE_TEST_SUITE_P(EveryCut, PieceOfOutput,
                         ::testing::Range<std::size_t>(0, line.size() + 4));

TEST(VtermScreen, OutputFedByteByByteShowsTheSameCharacters) {
    VtermScreen screen(2, 20);
    for (const char byte : line) {
        screen.feed(std::string_view(&byte, 1));
    }
    EXPECT_EQ(screen.row_text(0).substr(0, line.size()), line);
}

TEST(VtermScreen, AResizeBetweenTheHalvesOfACharacterKeepsIt) {
    VtermScreen screen(3, 20);
    const std::string arrow = utf8(U'\u2191');
    screen.feed("ab" + arrow.substr(0, 1));
    screen.resize(2, 10);
    screen.feed(arrow.substr(1) + "c");
    EXPECT_EQ(screen.row_text(0).substr(0, 2 + arrow.size() + 1), "ab" + arrow + "c");
}

}  // namespace
