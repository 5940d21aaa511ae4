// The built taskwright in a pseudo-terminal on a task file of 100,000 tasks
// (the store benchmark's generated file): time to the first full screen,
// PgDn, End, adding a task through the form, and the peak memory. Prints
// figures; asserts nothing.
//
//   taskwright_benchmark [FOLDER]   FOLDER/BENCH100K.TSK, generated when missing

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "terminal_session.h"

namespace {

using Clock = std::chrono::steady_clock;

// From `start` to the last output before the screen settled (the settling
// wait itself not counted).
double until_last_output(const e2e::TerminalSession& program, Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(program.last_output_time() - start).count();
}

// Presses a key and waits until the screen has settled; the time it took.
double timed_key(e2e::TerminalSession& program, const char* key) {
    const auto start = Clock::now();
    program.press(key);
    program.wait_idle();
    return until_last_output(program, start);
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
    const auto file = folder / "BENCH100K.TSK";
    if (!std::filesystem::exists(file)) {
        const std::string generate = std::string(TASK_STORE_BENCHMARK) + " " + folder.string();
        if (std::system(generate.c_str()) != 0) {
            std::fprintf(stderr, "taskwright_benchmark: cannot generate %s\n", file.c_str());
            return 1;
        }
    }
    std::printf("taskwright on %s (100,000 tasks), in a pseudo-terminal:\n", file.c_str());
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        e2e::TerminalSession program(TASKWRIGHT_BINARY, 25, 80, {file.string()});
        if (!program.wait_for_text(24, "F10 Menu") || !program.wait_idle()) {
            std::fprintf(stderr, "taskwright_benchmark: no first screen\n%s",
                         program.dump().c_str());
            return 1;
        }
        const double first_screen = until_last_output(program, start);
        const double page_down = timed_key(program, "PgDn");
        const double end = timed_key(program, "End");
        const double home = timed_key(program, "Home");
        const double form = timed_key(program, "F2");
        program.send("Benchmark task");
        program.wait_idle();
        const double add = timed_key(program, "Enter");
        program.press("Delete");
        program.wait_idle();
        program.press("y");  // the added task is selected: the file stays as generated
        program.wait_idle();
        program.press("Alt+x");
        const auto status = program.wait_exit();
        std::printf(
            "  run %d: first screen %.1f ms, PgDn %.1f ms, End %.1f ms, Home %.1f ms, "
            "form %.1f ms, add %.1f ms, peak memory %.1f MB\n",
            run + 1, first_screen, page_down, end, home, form, add,
            status ? static_cast<double>(status->max_resident_kib) / 1024.0 : 0.0);
    }
    std::printf(
        "goal: first screen within 100 ms, each key within 10 ms, under 20 MB; the\n"
        "catalog's promise: 2,000 tasks, a start in under three seconds\n");
    return 0;
}
