// Go to line, Find and the section jumps in the built viewer, started in a
// pseudo-terminal and read through a terminal emulator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/e2e/terminal_session.h"

namespace {

using e2e::TerminalSession;

// The rows above the status row, as the terminal shows them.
std::string rows_above_status(const TerminalSession& viewer) {
    std::string rows;
    // Rows count from 0, so the status row, 24, is the last of 25 and is left out here.
    for (int row = 0; row < 24; ++row) {
        rows += viewer.row_text(row) + "\n";
    }
    return rows;
}

// The lambda takes unsigned char because std::toupper is undefined for negative values, which
// bytes above 0x7F can become as plain char.
std::string upper_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Starts a fresh viewer for each test and ends it with Esc, so a test has to leave the viewer at
// its normal view, with no prompt open, or have ended it.
class PromptsInATerminal : public testing::Test {
protected:
    void SetUp() override {
        // The row numbers below are the shipped catalog's.
        if (std::filesystem::path(VIEWER_DOCUMENT_PATH) !=
            std::filesystem::path(VIEWER_SOURCE_CATALOG)) {
            // Skipping here bypasses the test body, but TearDown still runs, with viewer_ empty.
            GTEST_SKIP() << "the viewer was built with " << VIEWER_DOCUMENT_PATH;
        }
        viewer_.emplace(VIEWER_BINARY);
        ASSERT_TRUE(viewer_->wait_for_text(24, "Row=0001,Col=001")) << viewer_->dump();
        // The status row can appear while other rows are still being drawn, so the tests start
        // only once the output has settled.
        ASSERT_TRUE(viewer_->wait_idle()) << viewer_->dump();
    }

    void TearDown() override {
        // The first check covers a skipped test, the second a viewer that has already ended.
        if (viewer_ && viewer_->running()) {
            viewer_->press("Esc");
            const auto status = viewer_->wait_exit();
            EXPECT_TRUE(status && status->exited_with(0));
        }
    }

    void type(std::string_view text) {
        for (const char character : text) {
            viewer_->send(std::string(1, character));
        }
    }

    TerminalSession& viewer() { return *viewer_; }

private:
    // Optional because the viewer starts in SetUp, after the check that may skip the test.
    std::optional<TerminalSession> viewer_;
};

TEST_F(PromptsInATerminal, GoToLineJumpsAndTheStatusRowReturns) {
    const std::string before = rows_above_status(viewer());
    viewer().press("n");
    ASSERT_TRUE(viewer().wait_for_text(24, "Enter line number:")) << viewer().dump();
    ASSERT_TRUE(viewer().wait_idle());
    // The prompt reaches column 78; the last cell keeps the status row's
    // blank, and nothing above has scrolled.
    EXPECT_EQ(viewer().row_text(24), "Enter line number:" + std::string(62, ' '));
    // The prompt's 18 characters fill columns 0 to 17. Column 18 is a gap, the input field starts
    // at 19 in reverse colours, and by column 23 the normal attribute is back.
    EXPECT_EQ(viewer().cell(24, 19).pc_attribute(), 0x70);
    EXPECT_EQ(viewer().cell(24, 18).pc_attribute(), 0x0F);
    EXPECT_EQ(viewer().cell(24, 23).pc_attribute(), 0x0F);
    EXPECT_EQ(viewer().cursor(), (e2e::CursorPosition{24, 19}));
    // Opening the prompt may change the status row only.
    EXPECT_EQ(rows_above_status(viewer()), before);

    type("250");
    viewer().press("Enter");
    ASSERT_TRUE(viewer().wait_for_text(24, "Row=0250,Col=001")) << viewer().dump();
    EXPECT_NE(viewer().row_text(24).find("Esc=Quit,T=Print,F=Find,C=Cont,Keys="),
              std::string::npos);
}

TEST_F(PromptsInATerminal, EscapeAtTheLinePromptLeavesTheView) {
    viewer().press("PgDn");
    ASSERT_TRUE(viewer().wait_for_text(24, "Row=0023,")) << viewer().dump();
    ASSERT_TRUE(viewer().wait_idle());
    const std::string before = rows_above_status(viewer());
    const std::string status_before = viewer().row_text(24);

    viewer().press("n");
    ASSERT_TRUE(viewer().wait_for_text(24, "Enter line number:")) << viewer().dump();
    // A digit is typed first, so the test shows that Esc drops a number already begun.
    type("9");
    viewer().press("Esc");
    ASSERT_TRUE(viewer().wait_for_text(24, "Row=0023,")) << viewer().dump();
    ASSERT_TRUE(viewer().wait_idle());
    EXPECT_EQ(rows_above_status(viewer()), before);
    EXPECT_EQ(viewer().row_text(24), status_before);
    // Esc ends the viewer from the normal view, as TearDown relies on; at the prompt it may only
    // close the prompt.
    EXPECT_TRUE(viewer().running());
}

TEST_F(PromptsInATerminal, FindMovesTheViewToTheLineThatHoldsTheWord) {
    viewer().press("f");
    ASSERT_TRUE(viewer().wait_for_text(24, "Enter string:")) << viewer().dump();
    ASSERT_TRUE(viewer().wait_idle());
    EXPECT_EQ(viewer().cursor(), (e2e::CursorPosition{24, 15}));
    type("order");
    viewer().press("Enter");
    // The row of the match is not fixed here, so the test waits for the menu text that replaces
    // the prompt.
    ASSERT_TRUE(viewer().wait_for_text(24, "Esc=Quit")) << viewer().dump();
    ASSERT_TRUE(viewer().wait_idle());
    EXPECT_EQ(viewer().row_text(24).find("Row=0001,"), std::string::npos) << viewer().dump();
    // The match is expected on the second screen row. Both sides are in capitals because the
    // search word was typed in small letters and the document may write it otherwise.
    EXPECT_NE(upper_case(viewer().row_text(1)).find("ORDER"), std::string::npos) << viewer().dump();
}

TEST_F(PromptsInATerminal, FunctionKeyOneShowsRow113) {
    viewer().press("F1");
    ASSERT_TRUE(viewer().wait_for_text(24, "Row=0113,Col=001")) << viewer().dump();
    ASSERT_TRUE(viewer().wait_idle());
    EXPECT_EQ(viewer().row_text(1), std::string(80, ' ')) << "the marker takes no cell";
}

}  // namespace
