// A Programs entry that passes the task, run for real through /bin/sh: the
// command is run as written, whatever it ends with, and the task's text
// reaches it as $1 and TASKWRIGHT_TASK alone. The task's text is the path of
// a script that leaves a mark when run, so that a text the shell reads as a
// command shows.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/support/temporary_directory.h"
#include "tracker/screens/program_runs.h"

namespace {

struct EntryCase {
    const char* name;
    // The entry's command; "OUT" stands for the file it writes.
    std::string command;
    bool records;  // the command, run, writes $1 and TASKWRIGHT_TASK to OUT
};

void PrintTo(const EntryCase& c, std::ostream* out) {
    *out << c.name;
}

class EntryRun : public testing::TestWithParam<EntryCase> {};

std::string with_out(std::string command, const std::string& out) {
    for (auto at = command.find("OUT"); at != std::string::npos; at = command.find("OUT", at)) {
        command.replace(at, 3, out);
    }
    return command;
}

TEST_P(EntryRun, RunsTheCommandAsWrittenWithTheTaskAsItsFirstParameter) {
    const test_support::TemporaryDirectory folder;
    const std::string task_text = folder / "mark-me";
    const std::string mark = folder / "marked";
    test_support::write_file(task_text, "#!/bin/sh\ntouch '" + mark + "'\n");
    ::chmod(task_text.c_str(), 0755);
    const std::string out = folder / "out";

    tracker::ProgramEntry entry;
    entry.passes_task = true;
    const console::ProgramRun run =
        tracker::entry_run(entry, with_out(GetParam().command, out), task_text);
    console::run_child(run);

    EXPECT_FALSE(std::filesystem::exists(mark)) << "the task's text ran as a command";
    if (GetParam().records) {
        const auto written = test_support::read_file(out);
        EXPECT_EQ(std::string(written.begin(), written.end()), task_text + "|" + task_text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommandEndings, EntryRun,
    testing::Values(
        EntryCase{"semicolon", R"(printf '%s|%s' "$1" "$TASKWRIGHT_TASK" > OUT;)", true},
        EntryCase{"ampersand", R"(printf '%s|%s' "$1" "$TASKWRIGHT_TASK" > OUT & wait)", true},
        EntryCase{"lone_ampersand", R"(printf '%s|%s' "$1" "$TASKWRIGHT_TASK" 2>/dev/null >OUT &)",
                  false},
        EntryCase{"and_and", R"(printf '%s|%s' "$1" "$TASKWRIGHT_TASK" > OUT &&)", false},
        EntryCase{"pipe", R"(printf '%s|%s' "$1" "$TASKWRIGHT_TASK" > OUT |)", false},
        EntryCase{"comment", R"(printf '%s|%s' "$1" "$TASKWRIGHT_TASK" > OUT #x)", true},
        EntryCase{"line_break", "printf '%s|%s' \"$1\" \"$TASKWRIGHT_TASK\" > OUT\n", true},
        EntryCase{"nothing_after", R"(printf '%s|%s' "$1" "$TASKWRIGHT_TASK" > OUT)", true}),
    [](const testing::TestParamInfo<EntryCase>& entry) { return std::string(entry.param.name); });

}  // namespace
