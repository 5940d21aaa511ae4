// The viewer beside less on an 80 by 25 pseudo-terminal read by libvterm,
// both showing the catalog: less as `less -R -S -#20 -z22` on the catalog
// turned into UTF-8 text with SGR colours. For the start screen and for 40
// presses in turn of PgDn, Down, Up and PgUp: the bytes each program sent
// (median and sum per key), beside the physical limit worked out from the
// screens each program showed; then the instructions per key, counted by
// callgrind; the peak resident memory and the size of the stripped viewer.
// Then Taskwright's bytes and time per key at 80x25 and 200x60. It prints
// figures and judges nothing.
//
// Usage: terminal_benchmark [VIEWER [CATALOG_SOURCE [TASKWRIGHT]]]   (defaults: the build's)

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/physical_limit.h"
#include "bench/sgr_text.h"
#include "bench/taskwright_keys.h"
#include "tests/e2e/terminal_session.h"

namespace {

namespace fs = std::filesystem;

// Also the divisor in instructions_per_key. The labels in main spell out 40 and do not follow this
// number.
constexpr int presses = 40;

struct KeyPlan {
    const char* name;
    const char* viewer_key;  // key name, as the harness sends it
    const char* less_bytes;  // the same key from a terminal in keypad mode, as less asks
};

// The order counts: the keys are pressed in this order within one session, so Up and PgUp start
// from where PgDn and Down led. main also picks its instruction goals by index, 0 for PgDn and 1
// for Down.
const std::array<KeyPlan, 4> plan = {
    KeyPlan{"PgDn", "PgDn", "\x1b[6~"}, KeyPlan{"Down", "Down", "\x1bOB"},
    KeyPlan{"Up", "Up", "\x1bOA"}, KeyPlan{"PgUp", "PgUp", "\x1b[5~"}};

// Both lists get one entry per press, so equal indexes belong to the same press.
struct Series {
    std::vector<std::size_t> bytes;
    std::vector<std::size_t> limit;
};

struct Run {
    // Stays false when measure returns early, and the other fields then hold only what was
    // gathered so far.
    bool ok = false;
    std::size_t start_bytes = 0;
    std::size_t start_limit = 0;
    std::array<Series, plan.size()> keys;
    long peak_kib = 0;
};

// One of the two programs, as the benchmark starts and drives it.
struct Program {
    std::string label;
    std::string path;
    std::vector<std::string> arguments;
    // Chooses between the viewer's and less's form of the keys, the quit key and the sign of
    // having started.
    bool viewer = false;

    std::string key(const KeyPlan& key) const {
        return viewer ? e2e::key_bytes(key.viewer_key) : std::string(key.less_bytes);
    }
    std::string quit() const { return viewer ? e2e::key_bytes("Esc") : "q"; }
    // Row 24 is the bottom one of 25. The viewer is up when it shows its first row number there;
    // less is up as soon as anything but blanks stands there.
    bool started(const e2e::VtermScreen& screen) const {
        return viewer ? screen.row_text(24).find("Row=0001") != std::string::npos
                      : screen.row_text(24).find_first_not_of(' ') != std::string::npos;
    }
};

// The program waits for input and every byte it wrote has arrived; and
// nothing more comes in a short quiet spell, in case it wrote after waiting.
bool settle(e2e::TerminalSession& session) {
    for (;;) {
        if (!session.wait_idle()) {
            return false;
        }
        const std::size_t before = session.bytes_received();
        // The condition is never true, so this waits out the 5 ms while output can still arrive.
        // If the count was 900 before and is 940 after, the loop starts over; only an unchanged
        // count ends it.
        session.wait_until([](const e2e::VtermScreen&) { return false; },
                           std::chrono::milliseconds{5});
        if (session.bytes_received() == before) {
            return true;
        }
    }
}

bool start(e2e::TerminalSession& session, const Program& program) {
    // Looks for the program's own sign first and settles after that, so the byte count taken next
    // covers the whole first screen and not a pause before it.
    const bool up = session.wait_until(
        [&program](const e2e::VtermScreen& screen) { return program.started(screen); });
    if (!up || !settle(session)) {
        std::fprintf(stderr, "%s did not start:\n%s", program.label.c_str(),
                     session.dump().c_str());
        return false;
    }
    return true;
}

Run measure(const Program& program) {
    Run run;
    e2e::TerminalSession session(program.path, 25, 80, program.arguments);
    if (!start(session, program)) {
        return run;
    }
    // One object serves the whole session: it gets the first screen through start and then each
    // pair of neighbouring screens in the order they were shown.
    bench::PhysicalLimit limit;
    run.start_bytes = session.bytes_received();
    bench::Shot shown = bench::take_shot(session.screen());
    run.start_limit = limit.start(shown);
    for (std::size_t k = 0; k < plan.size(); ++k) {
        for (int press = 0; press < presses; ++press) {
            // Read before the key is sent; the difference after settling is what this press cost.
            const std::size_t before = session.bytes_received();
            session.send(program.key(plan[k]));
            if (!settle(session)) {
                std::fprintf(stderr, "%s did not settle\n", program.label.c_str());
                return run;
            }
            bench::Shot next = bench::take_shot(session.screen());
            run.keys[k].bytes.push_back(session.bytes_received() - before);
            // Needs the screens from before and after the press, so it must run before shown is
            // replaced.
            run.keys[k].limit.push_back(limit.step(shown, next));
            shown = std::move(next);
        }
    }
    session.send(program.quit());
    // The peak memory comes with the exit status. Without a status it stays 0, and the run still
    // counts as complete.
    if (const auto status = session.wait_exit()) {
        run.peak_kib = status->max_resident_kib;
    }
    run.ok = true;
    return run;
}

// Instructions the program ran from its start to its end, under callgrind,
// having pressed the first `key_kinds` kinds of key 40 times each.
std::optional<double> instructions(const Program& program, std::size_t key_kinds) {
    const fs::path counts = fs::temp_directory_path() /
                            ("terminal-benchmark-" + std::to_string(getpid()) + ".callgrind");
    // The log is sent away because valgrind's own messages would otherwise reach the terminal and
    // mix with the program's screen.
    std::vector<std::string> arguments = {"-q", "--tool=callgrind", "--log-file=/dev/null",
                                          "--callgrind-out-file=" + counts.string(), program.path};
    arguments.insert(arguments.end(), program.arguments.begin(), program.arguments.end());
    {
        e2e::TerminalSession session("valgrind", 25, 80, arguments);
        if (!start(session, program)) {
            return std::nullopt;
        }
        for (std::size_t k = 0; k < key_kinds; ++k) {
            for (int press = 0; press < presses; ++press) {
                session.send(program.key(plan[k]));
                if (!settle(session)) {
                    return std::nullopt;
                }
            }
        }
        session.send(program.quit());
        // callgrind writes its counts when the program ends, so the file is read only after the
        // exit. Under callgrind everything runs many times slower, hence the long limit of 60
        // seconds.
        if (!session.wait_exit(std::chrono::milliseconds{60000})) {
            return std::nullopt;
        }
    }
    std::ifstream file(counts);
    std::string line;
    std::optional<double> total;
    while (std::getline(file, line)) {
        // Either line carries the total, and the last one found wins. The number is read from
        // behind the colon: "totals: 123456" gives 123456.
        if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) {
            total = std::stod(line.substr(line.find(':') + 1));
        }
    }
    std::error_code error;
    fs::remove(counts, error);
    return total;
}

// Instructions per press of each kind of key: the difference between runs
// that press one kind more, over the 40 presses.
std::array<std::optional<double>, plan.size()> instructions_per_key(const Program& program) {
    std::array<std::optional<double>, plan.size()> per_key{};
    // The run without any key is the base, so four kinds of key take five runs. Start and exit
    // cost stand in both runs of a pair and cancel out: 12,000,000 after 10,000,000 leaves
    // 2,000,000, or 50,000 per press.
    std::optional<double> previous = instructions(program, 0);
    for (std::size_t k = 0; k < plan.size(); ++k) {
        const std::optional<double> next = instructions(program, k + 1);
        // A failed run blanks the figures on both sides of it, since each run is the end of one
        // difference and the start of the next.
        if (previous && next) {
            per_key[k] = (*next - *previous) / presses;
        }
        previous = next;
    }
    return per_key;
}

// Sorts its own copy. With 40 values it takes index 20, the upper of the two middle ones.
std::size_t median(std::vector<std::size_t> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::size_t sum(const std::vector<std::size_t>& values) {
    // The typed zero makes the addition run in size_t; a plain 0 would add in int.
    return std::accumulate(values.begin(), values.end(), std::size_t{0});
}

std::string median_and_sum(const std::vector<std::size_t>& values) {
    return std::to_string(median(values)) + " (" + std::to_string(sum(values)) + ")";
}

// 52300 becomes "52.3 k"; a missing count becomes a dash, so the table keeps its columns.
std::string thousands(const std::optional<double>& value) {
    if (!value) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f k", *value / 1000.0);
    return text;
}

// Strips into a temporary copy, so the program itself stays as it is. The result is -1 when strip
// could not be run or failed.
long stripped_size(const std::string& program) {
    const std::string copy =
        fs::temp_directory_path() / ("viewer-stripped-" + std::to_string(getpid()));
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("strip", "strip", "-o", copy.c_str(), program.c_str(), nullptr);
        // Reached only if strip could not be started. _exit leaves the output buffers inherited
        // from the parent unflushed, so text waiting there is not printed twice.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::error_code error;
    const auto size = fs::file_size(copy, error);
    fs::remove(copy, error);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? static_cast<long>(size) : -1;
}

// Met means at or below the bound: 1050 against 1100 prints 0.955x and "met". A bound of 0 prints
// a ratio of 0 instead of dividing. The outcome is only printed and does not reach the exit
// status.
void goal(const char* what, double ours, double bound, const char* bound_name) {
    std::printf("  %-44s %10.0f vs %-10.0f %-18s %5.3fx  %s\n", what, ours, bound, bound_name,
                bound > 0 ? ours / bound : 0.0, ours <= bound ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string viewer = argc > 1 ? argv[1] : VIEWER_BINARY;
    const std::string source = argc > 2 ? argv[2] : VIEWER_CATALOG_SOURCE;
    const std::string taskwright = argc > 3 ? argv[3] : TASKWRIGHT_BINARY;

    std::ifstream catalog(source, std::ios::binary);
    std::stringstream text;
    text << catalog.rdbuf();
    // A file that could not be opened leaves the stream failed from its construction; an empty one
    // passes.
    if (!catalog) {
        std::fprintf(stderr, "cannot read %s\n", source.c_str());
        return 1;
    }
    const fs::path coloured =
        fs::temp_directory_path() / ("terminal-benchmark-" + std::to_string(getpid()) + ".txt");
    // The unnamed stream closes at the end of this statement, so the text is completely written
    // before less opens the file.
    std::ofstream(coloured, std::ios::binary) << bench::markup_to_sgr(text.str());

    // Set before the first session, so that programs inheriting this environment see it: the
    // user's own LESS options do not add to the arguments below, no history file is kept, and both
    // programs work in UTF-8.
    setenv("LESS", "", 1);
    setenv("LESSHISTFILE", "-", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    const Program ours{"viewer", viewer, {}, true};
    const Program less{"less", "less", {"-R", "-S", "-#20", "-z22", coloured.string()}, false};

    const Run ours_run = measure(ours);
    const Run less_run = measure(less);
    // The comparison needs both runs, so one failure ends the program before the slow callgrind
    // runs begin.
    if (!ours_run.ok || !less_run.ok) {
        fs::remove(coloured);
        return 1;
    }
    const auto ours_instructions = instructions_per_key(ours);
    const auto less_instructions = instructions_per_key(less);
    // Not earlier: each callgrind run of less opens this text again.
    fs::remove(coloured);

    std::printf(
        "Terminal benchmark: 80x25 pseudo-terminal, TERM=xterm-256color, read by libvterm.\n");
    std::printf("viewer: %s\nless -R -S -#20 -z22: %s as UTF-8 with SGR colours\n", viewer.c_str(),
                source.c_str());
    std::printf("Bytes per key: median (sum) of %d presses in turn; the limit is the fewest\n",
                presses);
    std::printf("bytes that bring the terminal from each screen to the next (erasing with the\n");
    std::printf(
        "current background, scroll regions, cheapest cursor moves, colours on change).\n\n");
    std::printf("%-24s %16s %16s %16s %16s\n", "", "viewer", "limit (viewer)", "less",
                "limit (less)");
    std::printf("%-24s %16zu %16zu %16zu %16zu\n", "start, bytes", ours_run.start_bytes,
                ours_run.start_limit, less_run.start_bytes, less_run.start_limit);
    for (std::size_t k = 0; k < plan.size(); ++k) {
        std::printf("%-24s %16s %16s %16s %16s\n",
                    (std::string(plan[k].name) + " x40, bytes").c_str(),
                    median_and_sum(ours_run.keys[k].bytes).c_str(),
                    median_and_sum(ours_run.keys[k].limit).c_str(),
                    median_and_sum(less_run.keys[k].bytes).c_str(),
                    median_and_sum(less_run.keys[k].limit).c_str());
    }
    for (std::size_t k = 0; k < plan.size(); ++k) {
        std::printf(
            "%-24s %16s %16s %16s\n", (std::string("instructions per ") + plan[k].name).c_str(),
            thousands(ours_instructions[k]).c_str(), "", thousands(less_instructions[k]).c_str());
    }
    std::printf("%-24s %12ld KiB %16s %12ld KiB\n", "peak resident memory", ours_run.peak_kib, "",
                less_run.peak_kib);
    const long stripped = stripped_size(viewer);
    std::printf("stripped viewer: %ld bytes (%.1f KiB)\n\n", stripped,
                static_cast<double>(stripped) / 1024.0);

    const auto value = [](std::size_t bytes) { return static_cast<double>(bytes); };
    std::printf("Goals (figures of this run):\n");
    // The bound already holds the allowance: a limit of 2000 bytes allows 2200.
    goal("start within 1.1x of the limit", value(ours_run.start_bytes),
         1.1 * value(ours_run.start_limit), "1.1 x limit");
    for (std::size_t k = 0; k < plan.size(); ++k) {
        const std::string name = "40 " + std::string(plan[k].name);
        // Compares the sums over all presses, not the medians, so single expensive presses count
        // in full.
        goal((name + " within 1.05x of the limit").c_str(), value(sum(ours_run.keys[k].bytes)),
             1.05 * value(sum(ours_run.keys[k].limit)), "1.05 x limit");
        goal((name + " below less").c_str(), value(sum(ours_run.keys[k].bytes)),
             value(sum(less_run.keys[k].bytes)), "less");
    }
    // Without counts from both programs, for instance where valgrind is not installed, the goal is
    // left out instead of being judged on nothing.
    if (ours_instructions[1] && less_instructions[1]) {
        goal("instructions per Down at most less's", *ours_instructions[1], *less_instructions[1],
             "less");
    }
    // less's count is halved in the bound, so a ratio of 1 means exactly half of less's
    // instructions.
    if (ours_instructions[0] && less_instructions[0]) {
        goal("instructions per PgDn at most half less's", *ours_instructions[0],
             *less_instructions[0] / 2, "less / 2");
    }
    std::printf("\n");
    const fs::path folder =
        fs::temp_directory_path() / ("terminal-benchmark-" + std::to_string(getpid()));
    const bool answered = bench::print_taskwright_keys(taskwright, folder);
    std::error_code error;
    // Removes the generated CSV and task file whether or not Taskwright answered; a failure to
    // remove them is ignored, and only the answer decides the exit status.
    fs::remove_all(folder, error);
    return answered ? 0 : 1;
}
