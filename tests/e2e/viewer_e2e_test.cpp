// The built viewer in a pseudo-terminal, its screen read through libvterm and
// compared with what the viewer's own in-memory screen holds for the same keys.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/terminal_session.h"
#include "tests/e2e/viewer_reference.h"
#include "viewer/document/image.h"

namespace {

using e2e::glyph;
using e2e::Reference;
using e2e::shows;
using e2e::TerminalSession;
using e2e::VtermScreen;

// The status row's Row field for a top line.
std::string row_field(int top_line) {
    char text[16];
    std::snprintf(text, sizeof text, "Row=%04d", top_line + 1);
    return text;
}

// The viewer has drawn its start screen and waits for keys.
void wait_started(TerminalSession& viewer, int status_row = 24) {
    // A failed ASSERT returns from this helper alone; the failure is recorded, but the calling
    // test goes on. The idle wait after the text lets the rest of the drawing arrive before a test
    // starts counting bytes.
    ASSERT_TRUE(viewer.wait_for_text(status_row, "Row=0001,Col=001")) << viewer.dump();
    ASSERT_TRUE(viewer.wait_idle()) << viewer.dump();
}

TEST(ViewerOnATerminal, StartsWithTheBannerTheFirstPageAndTheStatusRow) {
    TerminalSession viewer(VIEWER_BINARY);
    wait_started(viewer);
    const Reference reference({});
    EXPECT_TRUE(shows(viewer.screen(), reference.screen()));
    // Counted from zero, this is the last column of the last row of a 25 by 80 screen.
    EXPECT_EQ(viewer.cursor(), (e2e::CursorPosition{24, 79}));
    EXPECT_EQ(viewer.row_text(24).substr(0, 8), "Esc=Quit");
    // In a PC attribute the low four bits are the foreground and the high bits the background, so
    // 0x0F is colour 15 on colour 0.
    EXPECT_EQ(viewer.cell(24, 0).pc_attribute(), 0x0F);
    EXPECT_EQ(viewer.cell(0, 40).pc_attribute(), 0x0F);
    std::string banner;
    // Built from the banner's bytes and not from the reference screen, so a fault shared by the
    // viewer's two runs would still show here.
    for (const std::uint8_t byte : document::shipped_banner()) {
        banner += glyph(byte);
    }
    EXPECT_EQ(viewer.row_text(0), banner);
}

TEST(ViewerOnATerminal, KeysThatAreNoCommandDrawNothing) {
    TerminalSession viewer(VIEWER_BINARY);
    wait_started(viewer);
    // The byte count is stricter than the screen comparison: painting the same cells over again
    // would leave the screen equal but raise the count.
    const std::size_t before = viewer.bytes_received();
    for (const char* key : {"Shift+F1", "Ctrl+F2", "Alt+F3", "F11", "Enter", "Space", "x", "Tab",
                            "Insert", "Delete", "Backspace", "Ctrl+Q"}) {
        viewer.press(key);
        ASSERT_TRUE(viewer.wait_idle());
    }
    // These are a focus report, an answer to a device attributes query and the start of a
    // bracketed paste, all of which a terminal can send unasked by the user's keys.
    viewer.send("\x1b[I\x1b[?1;2c\x1b[200~");  // reports and marks no key sends
    ASSERT_TRUE(viewer.wait_idle());
    EXPECT_EQ(viewer.bytes_received(), before) << viewer.output().substr(before);
    EXPECT_TRUE(shows(viewer.screen(), Reference({}).screen()));
}

// A slow link splits PgDn after its ESC; the gap is the input here, not a
// wait for the program.
TEST(ViewerOnATerminal, ASequenceSplitBySixtyMillisecondsStaysPgDn) {
    TerminalSession viewer(VIEWER_BINARY);
    wait_started(viewer);
    // A lone ESC is also the Escape key, which quits. The viewer has to hold it back for longer
    // than the gap below before deciding which of the two it is.
    viewer.send("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    viewer.send("[6~");
    ASSERT_TRUE(viewer.wait_for_text(24, row_field(22))) << viewer.dump();
    ASSERT_TRUE(viewer.wait_idle());
    EXPECT_TRUE(viewer.running());
    // The other half of the rule: an ESC with nothing after it must still end the viewer.
    viewer.press("Esc");
    ASSERT_TRUE(viewer.wait_exit().has_value());
}

TEST(ViewerOnATerminal, EscapeLeavesTheDocumentAndRestoresTheTerminal) {
    TerminalSession viewer(VIEWER_BINARY);
    wait_started(viewer);
    viewer.press("PgDn");
    ASSERT_TRUE(viewer.wait_for_text(24, row_field(22)));
    viewer.press("Esc");
    const auto status = viewer.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited_with(0));
    // Banner and page stay, the status row is blank in grey, and the cursor,
    // parked at row 23, has gone on to the start of the status row, where
    // the shell's prompt comes.
    const Reference reference({{console::scan::page_down, 0}}, true);
    // The cursor is left out of the comparison because the model keeps it where the viewer parked
    // it, while the terminal's has moved on for the shell.
    EXPECT_TRUE(shows(viewer.screen(), reference.screen(), 0, false));
    EXPECT_EQ(viewer.cursor(), (e2e::CursorPosition{24, 0}));
    EXPECT_EQ(viewer.row_text(24), std::string(80, ' '));
    // The pen is what the next text written would look like; -1 stands for the terminal's default
    // colour.
    const e2e::ShownCell pen = viewer.screen().pen();
    EXPECT_EQ(pen.foreground, -1) << "the shell's text would be coloured";
    EXPECT_EQ(pen.background, -1);
    EXPECT_FALSE(pen.blink);
    EXPECT_TRUE(e2e::same_mode(viewer.terminal_mode(), viewer.initial_mode()));
}

TEST(ViewerOnATerminal, RawModeWhileRunning) {
    TerminalSession viewer(VIEWER_BINARY);
    wait_started(viewer);
    const termios mode = viewer.terminal_mode();
    // Without ICANON keys arrive before Enter is pressed, without ECHO they do not appear on the
    // screen by themselves, and without ISIG Ctrl+C comes in as a byte.
    EXPECT_EQ(mode.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    // IXON would keep Ctrl+S and Ctrl+Q from the program, and ICRNL would turn the carriage return
    // of Enter into a newline.
    EXPECT_EQ(mode.c_iflag & (IXON | ICRNL), 0u);
    // Ctrl+C is a key like any other: no signal ends the viewer.
    viewer.press("Ctrl+C");
    ASSERT_TRUE(viewer.wait_idle());
    EXPECT_TRUE(viewer.running());
}

TEST(ViewerOnATerminal, TwentyFourRowsLeaveOutTheBannerRow) {
    TerminalSession viewer(VIEWER_BINARY, 24, 80);
    wait_started(viewer, 23);
    // The model still has 25 rows. Starting at its row 1 sets terminal row 0 against model row 1
    // and terminal row 23 against the status row, model row 24.
    EXPECT_TRUE(shows(viewer.screen(), Reference({}).screen(), 1));
    viewer.press("PgDn");
    viewer.press("Down");
    ASSERT_TRUE(viewer.wait_for_text(23, row_field(23)));
    ASSERT_TRUE(viewer.wait_idle());
    const std::vector<console::Key> keys = {{console::scan::page_down, 0},
                                            {console::scan::down, 0}};
    EXPECT_TRUE(shows(viewer.screen(), Reference(keys).screen(), 1));
    viewer.press("Esc");
    ASSERT_TRUE(viewer.wait_exit().has_value());
    EXPECT_TRUE(shows(viewer.screen(), Reference(keys, true).screen(), 1, false));
    EXPECT_EQ(viewer.cursor(), (e2e::CursorPosition{23, 0}));
}

TEST(ViewerOnATerminal, TooSmallShowsANoticeUntilResizedThenTheViewerAsItWas) {
    TerminalSession viewer(VIEWER_BINARY, 25, 79);
    // The notice must name both sizes, the one needed and the one found. The whole dump is
    // searched, so the test does not depend on the rows they stand in.
    ASSERT_TRUE(viewer.wait_until([](const VtermScreen& screen) {
        const std::string text = screen.dump();
        return text.find("80 by 24") != std::string::npos &&
               text.find("79 by 25") != std::string::npos;
    })) << viewer.dump();
    // Keys behind the notice do nothing: what they did could not be seen.
    viewer.press("PgDn");
    viewer.press("End");
    ASSERT_TRUE(viewer.wait_idle());
    // The status row's field is nowhere on the screen, so nothing of the document was painted
    // along with the notice.
    EXPECT_EQ(viewer.dump().find("Row="), std::string::npos);
    viewer.resize(25, 80);
    // Row=0001 shows that PgDn and End were dropped and not saved up for the moment the screen is
    // large enough.
    ASSERT_TRUE(viewer.wait_for_text(24, row_field(0))) << viewer.dump();
    ASSERT_TRUE(viewer.wait_idle());
    EXPECT_TRUE(shows(viewer.screen(), Reference({}).screen()));
    viewer.press("PgDn");
    ASSERT_TRUE(viewer.wait_for_text(24, row_field(22))) << viewer.dump();
    // Smaller again, by rows this time; then back.
    viewer.resize(23, 80);
    ASSERT_TRUE(viewer.wait_for_text(1, "This one is 80 by 23")) << viewer.dump();
    viewer.resize(25, 80);
    // The page reached before the terminal shrank is still the current one.
    ASSERT_TRUE(viewer.wait_for_text(24, row_field(22)));
    ASSERT_TRUE(viewer.wait_idle());
    EXPECT_TRUE(shows(viewer.screen(), Reference({{console::scan::page_down, 0}}).screen()));
}

TEST(ViewerOnATerminal, EscapeQuitsWhileTheNoticeShows) {
    TerminalSession viewer(VIEWER_BINARY, 20, 60);
    ASSERT_TRUE(viewer.wait_for_text(0, "at least 80 by 24")) << viewer.dump();
    viewer.press("Esc");
    const auto status = viewer.wait_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited_with(0));
    // The notice is drawn without the normal screen ever having appeared, yet leaving from it must
    // restore the modes and the colours just the same.
    EXPECT_TRUE(e2e::same_mode(viewer.terminal_mode(), viewer.initial_mode()));
    EXPECT_EQ(viewer.screen().pen().foreground, -1);
}

// The viewer is keyboard-only: it never asks for mouse reports, so the
// terminal keeps the mouse for selecting text; a report that comes anyway
// does nothing.
TEST(ViewerOnATerminal, NeverTurnsMouseReportingOn) {
    TerminalSession viewer(VIEWER_BINARY);
    wait_started(viewer);
    viewer.click(10, 10);
    viewer.send(e2e::wheel_bytes(10, 10, true));
    // The mouse reports should cause no change that could be waited for. Input is read in order,
    // so once this page shows, the reports sent before it have been dealt with.
    viewer.press("PgDn");
    ASSERT_TRUE(viewer.wait_for_text(24, row_field(22)));
    ASSERT_TRUE(viewer.wait_idle());
    EXPECT_TRUE(shows(viewer.screen(), Reference({{console::scan::page_down, 0}}).screen()));
    // Takes the notice and the way out into the output as well, before all of it is searched.
    viewer.resize(20, 60);
    ASSERT_TRUE(viewer.wait_for_text(0, "at least 80 by 24")) << viewer.dump();
    viewer.press("Esc");
    ASSERT_TRUE(viewer.wait_exit().has_value());
    // These are the private modes for mouse tracking and for its coordinate formats. The search
    // text stops before the final letter, so it finds a mode being turned on as well as off.
    for (const char* mode : {"1000", "1002", "1003", "1005", "1006", "1015"}) {
        EXPECT_EQ(viewer.output().find(std::string("\x1b[?") + mode), std::string::npos) << mode;
    }
}

TEST(ViewerOnATerminal, AResizeRepaintsTheWholeScreenFromTheModel) {
    TerminalSession viewer(VIEWER_BINARY);
    wait_started(viewer);
    viewer.press("PgDn");
    ASSERT_TRUE(viewer.wait_for_text(24, row_field(22)));
    const Reference reference({{console::scan::page_down, 0}});
    const console::Screen& model = reference.screen();
    // At 30 by 100 the comparison covers the model's 25 rows and 80 columns and says nothing about
    // the space around them. At 24 rows it starts at model row 1, as the banner has no room.
    for (const auto& [rows, columns] : {std::pair{30, 100}, std::pair{24, 80}, std::pair{25, 80}}) {
        viewer.resize(rows, columns);
        ASSERT_TRUE(viewer.wait_until([&](const VtermScreen& screen) {
            return shows(screen, model, rows == 24 ? 1 : 0);
        })) << rows
            << "x" << columns << "\n"
            << viewer.dump();
    }
}

TEST(ViewerOnATerminal, ASequenceSplitAcrossReadsIsOneKey) {
    TerminalSession viewer(VIEWER_BINARY);
    wait_started(viewer);
    // PgDn is cut twice, after the opening bytes and after the digit, so the viewer has to keep an
    // unfinished sequence across more than one read.
    viewer.send("\x1b[");
    ASSERT_TRUE(viewer.wait_idle());  // the viewer waits for the rest
    viewer.send("6");
    ASSERT_TRUE(viewer.wait_idle());
    viewer.send("~");
    ASSERT_TRUE(viewer.wait_for_text(24, row_field(22))) << viewer.dump();
    ASSERT_TRUE(viewer.wait_idle());
    EXPECT_TRUE(shows(viewer.screen(), Reference({{console::scan::page_down, 0}}).screen()));
    EXPECT_TRUE(viewer.running());
}

// Every way out by a signal gives the terminal back and ends by that signal;
// a signal the caller ignores stays ignored.
struct EndingCase {
    int number;
    // Chooses between the two halves of the test: the viewer carries on and quits by Escape, or it
    // dies by the signal.
    bool ignored_by_caller;
};

class EndingSignal : public ::testing::TestWithParam<EndingCase> {};

TEST_P(EndingSignal, RestoresTheTerminalThenEndsByTheSignal) {
    const int number = GetParam().number;
    // The shell ignores the signal and the viewer inherits that, as under nohup.
    const std::string ignoring = "trap '' " + std::to_string(number) + "; exec " + VIEWER_BINARY;
    // Ignored signals stay ignored across exec. The exec also keeps the process id, so the process
    // the session started becomes the viewer and no shell stands between it and the signal.
    TerminalSession viewer = GetParam().ignored_by_caller
                                 ? TerminalSession("/bin/sh", 25, 80, {"-c", ignoring})
                                 : TerminalSession(VIEWER_BINARY);
    wait_started(viewer);
    viewer.send_signal(number);
    if (GetParam().ignored_by_caller) {
        viewer.press("Down");
        ASSERT_TRUE(viewer.wait_for_text(24, row_field(1))) << viewer.dump();
        viewer.press("Esc");
        const auto status = viewer.wait_exit();
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(status->exited_with(0));
        return;
    }
    const auto status = viewer.wait_exit();
    ASSERT_TRUE(status.has_value());
    // An exit code would not do: the parent must see a death by this very signal, as if the viewer
    // had not caught it.
    EXPECT_TRUE(status->killed_by(number))
        << "exited " << status->exited << " code " << status->code << " signal " << status->signal;
    EXPECT_TRUE(e2e::same_mode(viewer.terminal_mode(), viewer.initial_mode()));
    EXPECT_EQ(viewer.screen().pen().foreground, -1);
    EXPECT_EQ(viewer.screen().pen().background, -1);
    // Nothing was painted after the signal: the start screen stays, moved up
    // a row by the new line left for the shell.
    EXPECT_TRUE(shows(viewer.screen(), Reference({}).screen(), 1, false));
    EXPECT_EQ(viewer.cursor(), (e2e::CursorPosition{24, 0}));
}

std::string signal_case_name(const ::testing::TestParamInfo<EndingCase>& info) {
    const int number = info.param.number;
    // The C library works out SIGRTMIN and SIGRTMAX at run time and sigabbrev_np has no
    // abbreviation for them; it would return null, from which no std::string can be made.
    std::string name = number == SIGRTMIN   ? "RTMIN"
                       : number == SIGRTMAX ? "RTMAX"
                                            : sigabbrev_np(number);
    // SIGHUP and SIGPIPE are in the list twice, and test names must differ within a suite. The
    // suffix turns HUP into HUPIgnoredByTheCaller.
    return info.param.ignored_by_caller ? name + "IgnoredByTheCaller" : name;
}

// The default action of each of these signals ends the process. One that is ignored or stops the
// process by default could never meet the killed_by check.
INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(EndingCase{SIGTERM, false}, EndingCase{SIGHUP, false},
                                           EndingCase{SIGINT, false}, EndingCase{SIGQUIT, false},
                                           EndingCase{SIGUSR1, false}, EndingCase{SIGALRM, false},
                                           EndingCase{SIGPIPE, false}, EndingCase{SIGIO, false},
                                           EndingCase{SIGPWR, false}, EndingCase{SIGSTKFLT, false},
                                           EndingCase{SIGRTMIN, false}, EndingCase{SIGRTMAX, false},
                                           EndingCase{SIGSEGV, false}, EndingCase{SIGABRT, false},
                                           EndingCase{SIGXCPU, false}, EndingCase{SIGHUP, true},
                                           EndingCase{SIGPIPE, true}),
                         signal_case_name);

TEST(ViewerOnATerminal, AHangUpEndsTheViewerWithoutSpinning) {
    TerminalSession viewer(VIEWER_BINARY);
    wait_started(viewer);
    viewer.hang_up();
    const auto status = viewer.wait_exit();
    ASSERT_TRUE(status.has_value());
    // Both ends are accepted, by the hang-up signal or by a normal exit.
    EXPECT_TRUE(status->killed_by(SIGHUP) || status->exited_with(0));
    // Reading a terminal that is gone returns at once, so a loop that kept trying would use a full
    // processor. The limit is on processor time, which waiting does not add to.
    EXPECT_LT(status->cpu_seconds, 2.0);
}

struct RedirectedCase {
    const char* name;
    bool input_is_terminal;
    bool output_is_terminal;
};

// googletest finds this overload by the argument's type when it prints a parameter. Without it,
// the struct would be shown as raw bytes.
void PrintTo(const RedirectedCase& c, std::ostream* out) {
    *out << c.name;
}

class NotATerminal : public ::testing::TestWithParam<RedirectedCase> {};

TEST_P(NotATerminal, SaysSoOnStandardErrorAndExitsWithOne) {
    const e2e::CapturedRun run = e2e::run_captured(VIEWER_BINARY, GetParam().input_is_terminal,
                                                   GetParam().output_is_terminal);
    EXPECT_TRUE(run.status.exited_with(1));
    // A caller who redirects the output must not find escape sequences in the file.
    EXPECT_EQ(run.standard_output, "");
    // Has to stop the test here, because size() - 1 below would wrap around for an empty string.
    ASSERT_FALSE(run.standard_error.empty());
    // The first newline is also the last character, so the message is exactly one finished line.
    EXPECT_EQ(run.standard_error.find('\n'), run.standard_error.size() - 1) << run.standard_error;
    EXPECT_NE(run.standard_error.find("terminal"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Redirections, NotATerminal,
                         ::testing::Values(RedirectedCase{"InputNotATerminal", false, true},
                                           RedirectedCase{"OutputNotATerminal", true, false},
                                           RedirectedCase{"Neither", false, false}),
                         [](const ::testing::TestParamInfo<RedirectedCase>& param) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters, digits or underscores.
                             return param.param.name;
                         });

// Navigation on the shipped document, as the user sees it.
TEST(NavigationOnATerminal, EndShowsTheLastPageAndDownThereChangesNothing) {
    const document::Image& image = document::shipped_image();
    // The highest top line the viewer scrolls to. For 994 lines it is 970, shown as Row=0971.
    const int ceiling = image.line_count - 24;
    TerminalSession viewer(VIEWER_BINARY);
    wait_started(viewer);
    viewer.press("End");
    ASSERT_TRUE(viewer.wait_for_text(24, row_field(ceiling))) << viewer.dump();
    ASSERT_TRUE(viewer.wait_idle());
    const std::vector<console::Key> end = {{console::scan::end, 0}};
    EXPECT_TRUE(shows(viewer.screen(), Reference(end).screen()));
    // The literal guards the formula above for the one length it is known for; with another
    // document this check is skipped and the rest still holds.
    if (image.line_count == 994) {  // the shipped catalog
        EXPECT_NE(viewer.row_text(24).find("Row=0971"), std::string::npos);
    }
    const std::size_t before = viewer.bytes_received();
    viewer.press("Down");
    ASSERT_TRUE(viewer.wait_idle());
    EXPECT_EQ(viewer.bytes_received(), before) << viewer.output().substr(before);
    EXPECT_TRUE(shows(viewer.screen(), Reference(end).screen()));
}

TEST(NavigationOnATerminal, UpFromTheTopDrawsNothing) {
    TerminalSession viewer(VIEWER_BINARY);
    wait_started(viewer);
    // At the top neither key has anywhere to go, and the viewer must notice that before it draws
    // instead of painting the same page again.
    const std::size_t before = viewer.bytes_received();
    viewer.press("Up");
    viewer.press("PgUp");
    ASSERT_TRUE(viewer.wait_idle());
    EXPECT_EQ(viewer.bytes_received(), before) << viewer.output().substr(before);
}

TEST(NavigationOnATerminal, OneLineScrollsCostAFewHundredBytes) {
    TerminalSession viewer(VIEWER_BINARY);
    wait_started(viewer);
    std::vector<console::Key> keys;
    for (const char* key : {"Down", "Down", "Up"}) {
        const std::size_t before = viewer.bytes_received();
        viewer.press(key);
        keys.push_back({key[0] == 'D' ? console::scan::down : console::scan::up, 0});
        ASSERT_TRUE(viewer.wait_idle());
        // A reference starts from the first page each time, so `keys` must hold all the keys so
        // far and not just the last one.
        EXPECT_TRUE(shows(viewer.screen(), Reference(keys).screen()));
        // A full repaint has 25 * 80 = 2000 cells to send at a byte or more each, so this limit
        // fails as soon as a scroll repaints the screen.
        EXPECT_LT(viewer.bytes_received() - before, 400u) << key;
    }
}

// One pass of the same commands in the bytes each terminal family sends.
struct FamilyCase {
    const char* name;
    // PgDn, Down, Up, Right, Left, End, PgUp, Home, F2, and Shift+F1 (no command).
    std::vector<std::string> sequences;
};

void PrintTo(const FamilyCase& c, std::ostream* out) {
    *out << c.name;
}

// Entry n is what sequence n of each family must mean, so a key added or moved here has to be
// added or moved in every FamilyCase too.
const std::vector<console::Key> family_pass_keys = {
    {console::scan::page_down, 0}, {console::scan::down, 0}, {console::scan::up, 0},
    {console::scan::right, 0},     {console::scan::left, 0}, {console::scan::end, 0},
    {console::scan::page_up, 0},   {console::scan::home, 0}, {0x3C, 0},
    {console::scan::shift_f1, 0},
};

class TerminalFamily : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(TerminalFamily, KeysActAsOnThePc) {
    TerminalSession viewer(VIEWER_BINARY);
    wait_started(viewer);
    const std::vector<std::string>& sequences = GetParam().sequences;
    // Stops a list of another length before the loop uses its index on family_pass_keys.
    ASSERT_EQ(sequences.size(), family_pass_keys.size());
    std::vector<console::Key> keys;
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        viewer.send(sequences[i]);
        keys.push_back(family_pass_keys[i]);
        ASSERT_TRUE(viewer.wait_idle());
        // Ends the test at the first wrong key, since the later comparisons build on the same
        // history and would fail with it.
        ASSERT_TRUE(shows(viewer.screen(), Reference(keys).screen()))
            << "after key " << i << " of " << GetParam().name;
    }
    EXPECT_TRUE(viewer.running());
}

const std::string esc = "\x1b";

// Several sequences carry a modifier and must still act as the plain key: `[6;5~` is PgDn with
// Ctrl, `[1;3D` is Left with Alt, and `[1;1:2A` is Up reported as a repeat. Home and End differ
// most between the families, with forms such as `[H`, `OH`, `[1~` and `[7~` for Home.
INSTANTIATE_TEST_SUITE_P(
    Families, TerminalFamily,
    ::testing::Values(
        FamilyCase{"XtermNormalCursor",
                   {esc + "[6~", esc + "[B", esc + "[A", esc + "[C", esc + "[D", esc + "[F",
                    esc + "[5~", esc + "[H", esc + "OQ", esc + "[1;2P"}},
        FamilyCase{"XtermApplicationCursor",
                   {esc + "[6~", esc + "OB", esc + "OA", esc + "OC", esc + "OD", esc + "OF",
                    esc + "[5~", esc + "OH", esc + "OQ", esc + "O2P"}},
        FamilyCase{"Vte",
                   {esc + "[6;5~", esc + "[1;5B", esc + "[1;5A", esc + "[1;5C", esc + "[1;5D",
                    esc + "OF", esc + "[5;2~", esc + "OH", esc + "OQ", esc + "[1;2P"}},
        FamilyCase{"Kitty",
                   {esc + "[6~", esc + "[B", esc + "[1;1:2A", esc + "[C", esc + "[1;3D", esc + "[F",
                    esc + "[5~", esc + "[H", esc + "OQ", esc + "[1;2P"}},
        FamilyCase{"WindowsTerminal",
                   {esc + "[6~", esc + "[B", esc + "[A", esc + "[C", esc + "[D", esc + "[F",
                    esc + "[5~", esc + "[H", esc + "OQ", esc + "[1;2P"}},
        FamilyCase{"LinuxConsole",
                   {esc + "[6~", esc + "[B", esc + "[A", esc + "[C", esc + "[D", esc + "[4~",
                    esc + "[5~", esc + "[1~", esc + "[[B", esc + "[25~"}},
        FamilyCase{"Rxvt",
                   {esc + "[6~", esc + "[B", esc + "[A", esc + "[C", esc + "[D", esc + "[8~",
                    esc + "[5~", esc + "[7~", esc + "[12~", esc + "[23$"}},
        FamilyCase{"Tmux",
                   {esc + "[6~", esc + "[B", esc + "OA", esc + "[1;5C", esc + "[D", esc + "[4~",
                    esc + "[5~", esc + "[1~", esc + "OQ", esc + "[1;2P"}},
        FamilyCase{"Screen",
                   {esc + "[6~", esc + "OB", esc + "OA", esc + "OC", esc + "OD", esc + "[4~",
                    esc + "[5~", esc + "[1~", esc + "OQ", esc + "[1;2P"}}),
    [](const ::testing::TestParamInfo<FamilyCase>& param) { return param.param.name; });

}  // namespace

namespace {

// What the terminal shows, cell by cell with every attribute, and its cursor.
std::string snapshot(const VtermScreen& screen) {
    std::string text;
    for (int row = 0; row < screen.rows(); ++row) {
        for (int column = 0; column < screen.columns(); ++column) {
            const e2e::ShownCell cell = screen.cell(row, column);
            // An unstyled A in default colours becomes "A/-1/-1 "; blink adds b and bold adds B.
            // As plain text, two screens can be compared with one EXPECT_EQ, bold included, which
            // shows() does not look at by itself.
            text += cell.glyph + "/" + std::to_string(cell.foreground) + "/" +
                    std::to_string(cell.background) + (cell.blink ? "b" : "") +
                    (cell.bold ? "B" : "") + " ";
        }
        text += '\n';
    }
    return text + "cursor " + std::to_string(screen.cursor().row) + "," +
           std::to_string(screen.cursor().column);
}

// Presses a stretch of Down, Up, PgDn and PgUp (mostly the one-line
// scrolls, in bursts the viewer may take in one go), noting them in `keys`.
void press_scrolls(TerminalSession& viewer, std::vector<console::Key>& keys, unsigned seed,
                   int count) {
    // Repeated entries act as weights: four of the six are one-line scrolls, so about two presses
    // in three are.
    static const std::array<std::pair<const char*, std::uint8_t>, 6> choices = {
        std::pair{"Down", console::scan::down},      std::pair{"Down", console::scan::down},
        std::pair{"Up", console::scan::up},          std::pair{"Up", console::scan::up},
        std::pair{"PgDn", console::scan::page_down}, std::pair{"PgUp", console::scan::page_up}};
    // A fixed seed makes the presses the same on every run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 random(seed);
    // The count is checked between bursts, so a run may go up to three presses over: at 149 of
    // 150, a burst of 4 ends at 153. `keys` notes these as well, so the reference stays in step.
    for (int pressed = 0; pressed < count;) {
        const int burst = std::uniform_int_distribution<int>(1, 4)(random);
        for (int key = 0; key < burst; ++key, ++pressed) {
            const auto& [name, scan] = choices[random() % choices.size()];
            viewer.press(name);
            keys.push_back({scan, 0});
        }
        // Waits after the whole burst and not after each key, which lets several keys pile up for
        // a single read.
        ASSERT_TRUE(viewer.wait_idle());
    }
}

TEST(NavigationOnATerminal, ManyScrollsAndPagesShowWhatAFullRepaintShows) {
    TerminalSession viewer(VIEWER_BINARY);
    wait_started(viewer);
    std::vector<console::Key> keys;
    // Down to the catalog's busier pages first, so that the scrolls meet
    // colours and boxes as well as text.
    for (int page = 0; page < 30; ++page) {
        viewer.press("PgDn");
        keys.push_back({console::scan::page_down, 0});
    }
    // At 22 lines a page the top line is now 660, well short of 970, the last one for 994 lines,
    // so the scrolls have room in both directions.
    ASSERT_TRUE(viewer.wait_idle());
    press_scrolls(viewer, keys, 7, 150);
    // Checked against the model first, so that the snapshot taken next is known to be the right
    // picture.
    ASSERT_TRUE(shows(viewer.screen(), Reference(keys).screen())) << viewer.dump();
    const std::string scrolled = snapshot(viewer.screen());
    // A resize paints everything anew from the viewer's screen: the same
    // cells, and the scroll region the scrolls kept set is given up first.
    viewer.resize(26, 80);
    ASSERT_TRUE(viewer.wait_idle());
    // The snapshot covers every row of the terminal, so it can only be equal again at the size it
    // was taken at.
    viewer.resize(25, 80);
    ASSERT_TRUE(viewer.wait_idle());
    EXPECT_EQ(snapshot(viewer.screen()), scrolled);
    // Scrolls once more after the repaint, with another seed, to show that the viewer's record of
    // the terminal still matches what is there.
    press_scrolls(viewer, keys, 11, 60);
    // Makes a one-line command the last key before Escape, whatever the random ones were.
    viewer.press("Down");
    keys.push_back({console::scan::down, 0});
    ASSERT_TRUE(viewer.wait_idle());
    ASSERT_TRUE(shows(viewer.screen(), Reference(keys).screen())) << viewer.dump();
    // Leaving right after a scroll: the new line for the shell lands on the
    // status row and scrolls nothing.
    viewer.press("Esc");
    ASSERT_TRUE(viewer.wait_exit().has_value());
    EXPECT_TRUE(shows(viewer.screen(), Reference(keys, true).screen(), 0, false));
    EXPECT_EQ(viewer.cursor(), (e2e::CursorPosition{24, 0}));
}

}  // namespace
