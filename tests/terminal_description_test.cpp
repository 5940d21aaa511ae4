#include "console/terminal/terminal_description.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct DescriptionCase {
    const char* term;
    bool fills;
};

void PrintTo(const DescriptionCase& c, std::ostream* out) {
    *out << '"' << (c.term != nullptr ? c.term : "(unset)") << '"';
}

class TerminalDescription : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(TerminalDescription, TellsWhetherErasingFillsWithTheBackground) {
    EXPECT_EQ(console::erase_fills_with_background(GetParam().term), GetParam().fills);
}

// The entries as ncurses ships them: xterm and the Linux console declare
// `bce`; screen and tmux's own entries do not.
INSTANTIATE_TEST_SUITE_P(
    Entries, TerminalDescription,
    ::testing::Values(DescriptionCase{"xterm-256color", true}, DescriptionCase{"linux", true},
                      DescriptionCase{"screen", false}, DescriptionCase{"tmux-256color", false},
                      DescriptionCase{"no-such-terminal", false}, DescriptionCase{"", false},
                      DescriptionCase{nullptr, false}));

}  // namespace
