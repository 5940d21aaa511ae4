// T on a real terminal: the built viewer writes its document to a file and
// brings the screen back.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/terminal_session.h"
#include "tests/support/temporary_directory.h"
#include "viewer/document/image.h"

namespace {

using e2e::TerminalSession;
using test_support::read_file;
using test_support::TemporaryDirectory;

// Every row's glyphs and then its cells' colours, so that a failure shows
// which row differs.
std::vector<std::string> shown(const e2e::VtermScreen& screen) {
    std::vector<std::string> rows;
    for (int row = 0; row < screen.rows(); ++row) {
        std::string line = screen.row_text(row) + " |";
        for (int column = 0; column < screen.columns(); ++column) {
            const e2e::ShownCell cell = screen.cell(row, column);
            line += ' ';
            line += std::to_string(cell.foreground) + "/" + std::to_string(cell.background);
            line += cell.blink ? "b" : "";
            line += cell.bold ? "B" : "";
        }
        rows.push_back(line);
    }
    return rows;
}

// Only the rows that changed, so that a failure stays readable.
std::string rows_that_differ(const std::vector<std::string>& before,
                             const std::vector<std::string>& after) {
    std::string report;
    for (std::size_t row = 0; row < before.size() && row < after.size(); ++row) {
        if (before[row] != after[row]) {
            report += "row " + std::to_string(row) + " was: " + before[row] +
                      "\n       now: " + after[row] + "\n";
        }
    }
    return report;
}

std::string row_field(int top_line) {
    std::string digits = std::to_string(top_line + 1);
    return "Row=" + std::string(4 - digits.size(), '0') + digits;
}

// Pages down once (a second full redraw, so that the page starts in the
// colour that the write command's redraw starts in too), then writes to
// `target` with T and checks that the screen comes back as it was.
void write_and_expect_the_same_screen(TerminalSession& viewer, const std::string& target) {
    const document::Image& image = document::shipped_image();
    ASSERT_TRUE(viewer.wait_for_text(24, "Row=0001,Col=001")) << viewer.dump();
    viewer.press("PgDn");
    ASSERT_TRUE(
        viewer.wait_for_text(24, row_field(std::min(22, std::max(0, image.line_count - 24)))))
        << viewer.dump();
    ASSERT_TRUE(viewer.wait_idle());
    const std::vector<std::string> before = shown(viewer.screen());
    const e2e::CursorPosition cursor_before = viewer.cursor();

    viewer.press("t");
    ASSERT_TRUE(viewer.wait_for_text(5, "  ENTER: ")) << viewer.dump();
    viewer.send(target);
    ASSERT_TRUE(viewer.wait_for_text(5, target)) << viewer.dump();
    viewer.press("Enter");
    // The file's bytes count as output the terminal never sees, so the screen
    // itself tells when the redraw is complete.
    viewer.wait_until(
        [&before](const e2e::VtermScreen& screen) { return shown(screen) == before; });
    ASSERT_TRUE(viewer.wait_idle());

    const std::vector<std::string> after = shown(viewer.screen());
    EXPECT_TRUE(after == before) << rows_that_differ(before, after);
    EXPECT_EQ(viewer.cursor(), cursor_before);
}

TEST(WriteOnATerminal, TWritesTheDocumentByteForByteAndTheScreenComesBack) {
    TemporaryDirectory folder;
    const std::string target = folder / "catalog.txt";
    const document::Image& image = document::shipped_image();
    TerminalSession viewer(VIEWER_BINARY);
    write_and_expect_the_same_screen(viewer, target);
    const std::vector<std::uint8_t> written = read_file(target);
    EXPECT_EQ(written.size(), image.document_length);
    if (image.line_count == 994) {  // the shipped catalog
        EXPECT_EQ(written.size(), 49227u);
    }
    EXPECT_TRUE(written == std::vector<std::uint8_t>(image.document_text,
                                                     image.document_text + image.document_length))
        << "the file differs from the document";  // too long to print

    viewer.press("Esc");
    const auto status = viewer.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited_with(0));
}

// The document written to the terminal itself lands on the screen; the redraw
// that follows must then repaint it whole, not only what the viewer changed.
TEST(WriteOnATerminal, WritingToTheTerminalItselfIsPaintedOver) {
    TerminalSession viewer(VIEWER_BINARY);
    write_and_expect_the_same_screen(viewer, "/dev/tty");
    viewer.press("Esc");
    const auto status = viewer.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited_with(0));
}

void type_target(TerminalSession& viewer, const std::string& target) {
    ASSERT_TRUE(viewer.wait_for_text(24, "Row=0001,Col=001")) << viewer.dump();
    viewer.press("t");
    ASSERT_TRUE(viewer.wait_for_text(5, "  ENTER: ")) << viewer.dump();
    viewer.send(target);
    ASSERT_TRUE(viewer.wait_for_text(5, target)) << viewer.dump();
    viewer.press("Enter");
}

void quit(TerminalSession& viewer) {
    viewer.press("Esc");
    const auto status = viewer.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited_with(0));
}

// Targets that take the document only in part, or never: the status row says
// so, promptly, and the next key brings it back.
struct Unwritten {
    const char* name;
    const char* target;
    const char* spooler;  // the stand-in for lp, if the target is a printer
    const char* notice;
};

class UnwrittenTarget : public testing::TestWithParam<Unwritten> {};

TEST_P(UnwrittenTarget, SaysSoOnTheStatusRowUntilTheNextKey) {
    TemporaryDirectory bin;
    const std::string saved_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    if (GetParam().spooler != nullptr) {
        test_support::write_file(bin / "lp", std::string("#!/bin/sh\n") + GetParam().spooler);
        ::chmod((bin / "lp").c_str(), 0755);
        ::setenv("PATH", (bin.path() + ":" + saved_path).c_str(), 1);
    }
    TerminalSession viewer(VIEWER_BINARY);
    ::setenv("PATH", saved_path.c_str(), 1);
    type_target(viewer, GetParam().target);
    if (GetParam().spooler != nullptr) {
        viewer.press("Esc");  // gives up the print, and only that
    }
    EXPECT_TRUE(viewer.wait_for_text(24, GetParam().notice, e2e::milliseconds(1000)))
        << viewer.dump();
    viewer.press("Down");
    EXPECT_TRUE(viewer.wait_for_text(24, "Row=0002,Col=001")) << viewer.dump();
    quit(viewer);
}

INSTANTIATE_TEST_SUITE_P(WriteOnATerminal, UnwrittenTarget,
                         testing::Values(Unwritten{"FullDevice", "/dev/full", nullptr,
                                                   "Not written: No space left on device"},
                                         Unwritten{"HangingSpooler", "LPT1", "exec /bin/sleep 30\n",
                                                   "Not written: print cancelled"}),
                         [](const auto& target) { return std::string(target.param.name); });

bool prompt_gone(const e2e::VtermScreen& screen) {
    return screen.row_text(5).find("ENTER: ") == std::string::npos;
}

// A named pipe gets the document when a reader is there; without one the
// name fails like any that cannot be opened, at once.
TEST(WriteOnATerminal, ANamedPipeIsWrittenOnlyWithAReader) {
    TemporaryDirectory folder;
    const std::string pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    TerminalSession viewer(VIEWER_BINARY);

    type_target(viewer, pipe);
    EXPECT_TRUE(viewer.wait_until(prompt_gone, e2e::milliseconds(1000))) << viewer.dump();

    // The document fits the pipe's buffer, so the reader can take it after.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    viewer.press("t");
    ASSERT_TRUE(viewer.wait_for_text(5, pipe)) << viewer.dump();
    viewer.press("Enter");
    ASSERT_TRUE(viewer.wait_until(prompt_gone)) << viewer.dump();
    ASSERT_TRUE(viewer.wait_idle());
    std::vector<std::uint8_t> received;
    std::array<std::uint8_t, 4096> chunk{};
    ssize_t got = 0;
    while ((got = ::read(reader, chunk.data(), chunk.size())) > 0) {
        received.insert(received.end(), chunk.begin(), chunk.begin() + got);
    }
    ::close(reader);
    EXPECT_EQ(received.size(), document::shipped_image().document_length);
    quit(viewer);
}

}  // namespace
