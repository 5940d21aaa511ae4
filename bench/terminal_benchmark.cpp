// The viewer on a terminal, beside less: for the start screen and each
// navigation key, the bytes sent to an 80 by 25 pseudo-terminal and the time
// until the screen settles; the peak resident memory; what a plain repaint of
// all 2,000 cells sends; and the size of the stripped viewer.
//
// Usage: terminal_benchmark [VIEWER [DOCUMENT]]   (defaults: the build's)

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/screen/screen.h"
#include "console/terminal/terminal_output.h"
#include "console/text/code_page_437.h"
#include "terminal_session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int repetitions = 7;

struct Step {
    const char* action;
    const char* viewer_key;  // key name, as the harness sends it
    std::string less_bytes;  // what less is given for the same action
};

// One cycle that ends where it started (top of the document, column 0), so
// that it can be repeated for steadier times.
const std::vector<Step> steps = {
    {"redraw, no change (Left at col 0)", "Left", "\x1bOD"},
    {"Down (less: j)", "Down", "j"},
    {"Up (less: k)", "Up", "k"},
    {"PgDn (less: space)", "PgDn", " "},
    {"PgUp (less: b)", "PgUp", "b"},
    {"End (less: G)", "End", "G"},
    {"Home (less: g)", "Home", "g"},
    {"Right (less: right arrow)", "Right", "\x1bOC"},
    {"Left (less: left arrow)", "Left", "\x1bOD"},
};

struct Figure {
    std::size_t bytes = 0;
    std::vector<double> settle_ms;

    double median() const {
        if (settle_ms.empty()) {
            return -1;
        }
        std::vector<double> sorted = settle_ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

struct Run {
    Figure start;
    std::vector<Figure> steps;
    long peak_kib = 0;
    bool ok = true;
    console::Screen start_screen;  // as the emulator showed it, for the repaint figures
};

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Sends one action and waits until the program has taken it and gone back to
// waiting, all its output read.
void measure(e2e::TerminalSession& session, const std::string& bytes, Figure& figure, bool first) {
    const std::size_t before = session.bytes_received();
    const auto sent = Clock::now();
    session.send(bytes);
    if (!session.wait_idle()) {
        std::fprintf(stderr, "the program did not settle\n");
    }
    const std::size_t sent_back = session.bytes_received() - before;
    if (first) {
        figure.bytes = sent_back;
    } else if (figure.bytes != sent_back) {
        std::fprintf(stderr, "note: %zu bytes this time, %zu before\n", sent_back, figure.bytes);
    }
    if (sent_back > 0) {
        figure.settle_ms.push_back(ms_between(sent, session.last_output_time()));
    }
}

console::Screen screen_shown(const e2e::VtermScreen& shown) {
    console::Screen screen;
    for (int row = 0; row < console::Screen::rows; ++row) {
        for (int column = 0; column < console::Screen::columns; ++column) {
            const e2e::ShownCell cell = shown.cell(row, column);
            // Decode the glyph's one code point back to its code page 437 byte.
            char32_t code_point = 0;
            const auto* bytes = reinterpret_cast<const unsigned char*>(cell.glyph.data());
            if (bytes[0] < 0x80) {
                code_point = bytes[0];
            } else if (bytes[0] < 0xE0) {
                code_point = static_cast<char32_t>((bytes[0] & 0x1F) << 6 | (bytes[1] & 0x3F));
            } else {
                code_point = static_cast<char32_t>((bytes[0] & 0x0F) << 12 |
                                                   (bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F));
            }
            screen.set_cursor(row, column);
            screen.put_cell(console::code_page_437_byte(code_point).value_or(' '),
                            cell.pc_attribute().value_or(0x07), 1);
        }
    }
    const e2e::CursorPosition cursor = shown.cursor();
    screen.set_cursor(cursor.row, cursor.column);
    return screen;
}

Run run_viewer(const std::string& viewer) {
    Run run;
    run.steps.resize(steps.size());
    const auto started = Clock::now();
    e2e::TerminalSession session(viewer);
    if (!session.wait_for_text(24, "Row=0001,Col=001") || !session.wait_idle()) {
        std::fprintf(stderr, "the viewer did not start:\n%s", session.dump().c_str());
        run.ok = false;
        return run;
    }
    run.start.bytes = session.bytes_received();
    run.start.settle_ms.push_back(ms_between(started, session.last_output_time()));
    run.start_screen = screen_shown(session.screen());
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            measure(session, e2e::key_bytes(steps[i].viewer_key), run.steps[i], repetition == 0);
        }
    }
    session.press("Esc");
    if (const auto status = session.wait_exit()) {
        run.peak_kib = status->max_resident_kib;
    }
    return run;
}

Run run_less(const std::string& document) {
    Run run;
    run.steps.resize(steps.size());
    setenv("LESS", "", 1);
    const auto started = Clock::now();
    e2e::TerminalSession session("less", 25, 80, {"-S", document});
    if (!session.wait_until([](const e2e::VtermScreen& screen) {
            return screen.row_text(24).find_first_not_of(' ') != std::string::npos;
        }) ||
        !session.wait_idle()) {
        std::fprintf(stderr, "less did not start:\n%s", session.dump().c_str());
        run.ok = false;
        return run;
    }
    run.start.bytes = session.bytes_received();
    run.start.settle_ms.push_back(ms_between(started, session.last_output_time()));
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            measure(session, steps[i].less_bytes, run.steps[i], repetition == 0);
        }
    }
    session.send("q");
    if (const auto status = session.wait_exit()) {
        run.peak_kib = status->max_resident_kib;
    }
    return run;
}

// Every cell sent with a cursor move and its full colours before it, as the
// screen is written cell by cell on the PC.
std::size_t cell_by_cell_bytes(const console::Screen& screen) {
    constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::size_t total = 0;
    for (int row = 0; row < console::Screen::rows; ++row) {
        for (int column = 0; column < console::Screen::columns; ++column) {
            const console::Cell cell = screen.cell(row, column);
            const int foreground = ((cell.attribute & 8) != 0 ? 90 : 30) + ansi[cell.attribute & 7];
            const int background = 40 + ansi[(cell.attribute >> 4) & 7];
            const std::string bytes =
                "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H\x1b[0;" +
                std::to_string(foreground) + ";" + std::to_string(background) +
                ((cell.attribute & 0x80) != 0 ? ";5m" : "m") + console::glyph_utf8(cell.character);
            total += bytes.size();
        }
    }
    return total;
}

long stripped_size(const std::string& program) {
    const std::string copy =
        std::filesystem::temp_directory_path() / ("viewer-stripped-" + std::to_string(getpid()));
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("strip", "strip", "-o", copy.c_str(), program.c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::error_code error;
    const auto size = std::filesystem::file_size(copy, error);
    std::filesystem::remove(copy, error);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? static_cast<long>(size) : -1;
}

std::string time_text(const Figure& figure) {
    if (figure.bytes == 0) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", figure.median());
    return text;
}

const char* verdict(bool met) {
    return met ? "met" : "NOT met";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string viewer = argc > 1 ? argv[1] : VIEWER_BINARY;
    const std::string document = argc > 2 ? argv[2] : VIEWER_DOCUMENT_TEXT;

    const Run ours = run_viewer(viewer);
    const Run less = run_less(document);
    if (!ours.ok || !less.ok) {
        return 1;
    }

    std::printf("Terminal benchmark, 80x25 pseudo-terminal read by libvterm; times are medians\n");
    std::printf("of %d runs, from the key sent to the last byte of the answer.\n", repetitions);
    std::printf("viewer: %s\nless -S: %s\n\n", viewer.c_str(), document.c_str());
    std::printf("%-36s %10s %10s   %10s %10s\n", "", "viewer", "", "less -S", "");
    std::printf("%-36s %10s %10s   %10s %10s\n", "action", "bytes", "settle ms", "bytes",
                "settle ms");
    std::printf("%-36s %10zu %10s   %10zu %10s\n", "start screen", ours.start.bytes,
                time_text(ours.start).c_str(), less.start.bytes, time_text(less.start).c_str());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        std::printf("%-36s %10zu %10s   %10zu %10s\n", steps[i].action, ours.steps[i].bytes,
                    time_text(ours.steps[i]).c_str(), less.steps[i].bytes,
                    time_text(less.steps[i]).c_str());
    }
    std::printf("%-36s %8ld KiB %10s   %6ld KiB\n", "peak resident memory", ours.peak_kib, "",
                less.peak_kib);

    std::string plain;
    console::TerminalPainter painter;
    painter.paint(ours.start_screen, console::Viewport{}, plain);
    std::printf("\nplain repaint of all 2,000 cells of the start screen: %zu bytes\n",
                plain.size());
    std::printf("  (cell by cell, a cursor move and full colours before each: %zu bytes)\n",
                cell_by_cell_bytes(ours.start_screen));

    const long stripped = stripped_size(viewer);
    std::printf("stripped viewer: %ld bytes (%.1f KiB)\n\n", stripped,
                static_cast<double>(stripped) / 1024.0);

    const std::size_t page_down = ours.steps[3].bytes;
    const std::size_t less_page = less.steps[3].bytes;
    const std::size_t down = ours.steps[1].bytes;
    const std::size_t up = ours.steps[2].bytes;
    const std::size_t no_change = ours.steps[0].bytes;
    std::printf("target: PgDn no more than less's page turn: %zu vs %zu bytes: %s\n", page_down,
                less_page, verdict(page_down <= less_page));
    std::printf("target: one-line scroll at most 200 bytes: Down %zu, Up %zu: %s\n", down, up,
                verdict(down <= 200 && up <= 200));
    std::printf("target: redraw that changes nothing at most 16 bytes: %zu: %s\n", no_change,
                verdict(no_change <= 16));
    std::printf("target: stripped viewer at most 128 KiB: %ld bytes: %s\n", stripped,
                verdict(stripped >= 0 && stripped <= 128 * 1024));
    return 0;
}
