// Round trips through the programs others wrote: what Taskwright exports they
// read, and what they change comes back without loss.

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/tracker/exchange_strings.h"
#include "tests/tracker/task_file_fixture.h"

namespace {

using tracker::Date;
using tracker::ExchangeFormat;

// The command's standard output; a failed command fails the test.
std::string run(const std::string& command) {
    std::string output;
    // popen hands the command to a shell, so callers can use pipes, quotes, && and variables set
    // in front of a program. Standard error is not captured.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        // Records the failure without leaving, because a function that returns a value cannot use
        // the ASSERT macros.
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char buffer[4096];
    std::size_t count = 0;
    // Appends by count, so bytes are taken as they are, zero bytes included; a count of 0 means
    // the end or a read error.
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, count);
    }
    const int status = ::pclose(pipe);
    // The exit code means something only if the process ended by itself, so WIFEXITED is asked
    // first. For a pipeline this is the status of its last command.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << output;
    return output;
}

// Asks the shell whether it can find the program, so that a test can be skipped where it is
// missing.
bool installed(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

void write_file(const std::string& path, const std::string& text) {
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the next command reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, not an error, so callers check for the
// content they expect.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test three tasks chosen to strain the formats: one with a comma, quotes, a semicolon
// and two lines of notes; a finished one that starts with = and has a letter beyond ASCII; and a
// plain one.
class PeerRoundTrip : public testing::Test {
protected:
    void SetUp() override {
        auto roof = tracker_test::make_task("Fix the roof, \"soon\"; then rest", 2, "HOUSE");
        roof.due = Date{2026, 12, 24};
        const auto added = store_->add(roof);
        store_->set_notes(*store_->task(added.id), "Ask Tom.\nLadder in the shed.");
        auto bank = tracker_test::make_task("=1+1 Call the bank \u00e9", 1, "MONEY");
        bank.done = Date{2026, 12, 1};
        store_->add(bank);
        store_->add(tracker_test::make_task("Read a book"));
    }

    // Finds a task by its exact text. If there is none, the test is marked as failed and goes on
    // with an empty Task, so the end iterator is not read.
    tracker::Task task_named(const std::string& text) {
        const auto tasks = store_->all_tasks();
        const auto found = std::find_if(tasks.begin(), tasks.end(),
                                        [&](const auto& task) { return task.text == text; });
        EXPECT_NE(found, tasks.end()) << text;
        return found != tasks.end() ? *found : tracker::Task{};
    }

    test_support::TemporaryDirectory folder_;
    std::unique_ptr<tracker::TaskStore> store_ =
        tracker::TaskStore::open(folder_ / "tasks.tsk", tracker_test::day_one);
};

TEST_F(PeerRoundTrip, ImportTakesStandardInputAndTheFormatFromTheName) {
    // The / binds tighter than the +, so the path is joined before it is added to the command. The
    // program works on the same file that store_ has open.
    const std::string taskwright =
        std::string(TASKWRIGHT_BINARY) + " --file " + folder_ / "tasks.tsk";
    run(taskwright + " export --format ics --output " + folder_ / "out.ics");
    // The format is not given here; it comes from the .ics ending. Unchanged 3 shows that the
    // tasks are recognised as the ones already stored.
    EXPECT_EQ(
        run(taskwright + " import " + folder_ / "out.ics"),
        "Added 0, updated 0, unchanged 3, conflicts 0, skipped 0, kept aside 0, left out 0.\n");
    // Standard input has no name to tell the format, so --format is needed with "-". The doubled
    // backslash leaves \n for the shell's printf to turn into a newline.
    EXPECT_EQ(
        run("printf 'text;priority\\nFrom a pipe;3\\n' | " + taskwright + " import --format csv -"),
        "Added 1, updated 0, unchanged 0, conflicts 0, skipped 0, kept aside 0, left out 0.\n");
    // store_ was opened before the other process wrote this task, and must see it without being
    // opened again.
    EXPECT_EQ(task_named("From a pipe").priority, 3);
}

TEST_F(PeerRoundTrip, PythonReadersTakeTheICalendarWhole) {
    // Named by its full path, so that another python3 earlier in PATH, perhaps without these
    // modules, is not the one asked.
    if (std::system("/usr/bin/python3 -c 'import icalendar, vobject' 2>/dev/null") != 0) {
        GTEST_SKIP() << "python3-icalendar and python3-vobject are not installed";
    }
    const std::string file = folder_ / "tasks.ics";
    write_file(file,
               tracker_test::export_string(*store_, ExchangeFormat::icalendar, 1'800'000'000));
    // Two independent readers get the same text: icalendar prints a line for each task and vobject
    // gives the number it found. An error in either ends the script with a failing status, which
    // run reports.
    write_file(folder_ / "check.py", R"(import sys, icalendar, vobject
text = open(sys.argv[1], encoding="utf-8").read()
calendar = icalendar.Calendar.from_ical(text)
for todo in calendar.walk("VTODO"):
    categories = [str(c) for c in todo["CATEGORIES"].cats] if "CATEGORIES" in todo else []
    print(todo["UID"], "|", todo["SUMMARY"], "|", categories, "|", todo.get("DESCRIPTION", ""))
print(len(vobject.readOne(text).vtodo_list))
)");
    const std::string output = run("/usr/bin/python3 " + folder_ / "check.py" + " " + file);
    // The file must escape the comma, the semicolon and the line break in the notes. Finding them
    // here in plain form shows that the reader undid the escapes as intended.
    EXPECT_NE(output.find("| Fix the roof, \"soon\"; then rest | ['HOUSE'] | Ask Tom.\nLadder"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("| =1+1 Call the bank \xC3\xA9 | ['MONEY']"), std::string::npos)
        << output;
    // The count from vobject is the last line printed, so this checks the second reader.
    EXPECT_TRUE(output.ends_with("\n3\n")) << output;
}

TEST_F(PeerRoundTrip, TodomansEditComesBackAloneAndOnTheUsersDay) {
    if (!installed("todoman")) {
        GTEST_SKIP() << "todoman is not installed";
    }
    std::filesystem::create_directories(folder_ / "calendar/tasks");
    write_file(folder_ / "config.py", "path = \"" + folder_ / "calendar/*" + "\"\ncache_path = \"" +
                                          folder_ / "cache.sqlite3" +
                                          "\"\ndate_format = \"%Y-%m-%d\"\ntime_format = "
                                          "\"%H:%M\"\ndefault_list = \"tasks\"\n");
    // One task to a file, as todoman keeps them.
    const auto roof = task_named("Fix the roof, \"soon\"; then rest");
    // A second store serves to get an export with one task in it: everything is copied over, then
    // the other tasks are removed. store_ keeps all three.
    test_support::TemporaryDirectory other;
    auto alone = tracker::TaskStore::open(other / "alone.tsk", tracker_test::day_one);
    // The export carries the identities, so the roof in this copy is the same task as in store_
    // and the edited file can be matched to it later.
    const auto copy = tracker_test::import_string(
        *alone, ExchangeFormat::icalendar,
        tracker_test::export_string(*store_, ExchangeFormat::icalendar, 1'800'000'000));
    ASSERT_EQ(copy.added, 3u);
    for (const auto& task : alone->all_tasks()) {
        if (task.text != roof.text) {
            alone->remove(task);
        }
    }
    write_file(folder_ / "calendar/tasks/roof.ics",
               tracker_test::export_string(*alone, ExchangeFormat::icalendar, 1'800'000'000));
    // The zone set in front of a command holds for that command alone, so it is part of the string
    // used for both calls.
    const std::string todo = "TZ=Europe/Berlin todoman --config " + folder_ / "config.py";
    // The folder holds a single task, so number 1 can mean no other. Half past midnight in Berlin
    // is still the day before in UTC, which shows up any mix of the two days.
    run(todo + " list >/dev/null && " + todo + " edit 1 --due '2026-12-31 00:30' >/dev/null");
    const std::string edited = read_file(folder_ / "calendar/tasks/roof.ics");
    ASSERT_NE(edited.find("DUE"), std::string::npos) << edited;

    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const auto report = tracker_test::import_string(*store_, ExchangeFormat::icalendar, edited);
    unsetenv("TZ");
    tzset();
    // One update and no more: the tasks that the file does not mention are left alone.
    EXPECT_EQ(report.updated, 1u) << tracker::describe(report);
    const auto after = *store_->task(roof.id);
    EXPECT_EQ(after.due, (Date{2026, 12, 31}));  // 23:30 UTC on the 30th is the 31st in Berlin
    EXPECT_EQ(after.category, "HOUSE");          // todoman dropped CATEGORIES
    EXPECT_EQ(after.text, roof.text);
    EXPECT_EQ(after.priority, 2);
    EXPECT_EQ(store_->notes(roof.id), "Ask Tom.\nLadder in the shed.");
}

TEST_F(PeerRoundTrip, TodoTxtCliChangesComeBackWithoutDuplicates) {
    if (!installed("todo-txt")) {
        GTEST_SKIP() << "todotxt-cli is not installed";
    }
    const std::string folder = folder_ / "todo";
    std::filesystem::create_directories(folder);
    write_file(folder + "/config", "export TODO_DIR=" + folder +
                                       "\nexport TODO_FILE=$TODO_DIR/todo.txt\n"
                                       "export DONE_FILE=$TODO_DIR/done.txt\n"
                                       "export REPORT_FILE=$TODO_DIR/report.txt\n");
    std::string exported = tracker_test::export_string(*store_, ExchangeFormat::todo_txt, 0);
    // The commands below address tasks by line number, so they depend on the order of this export.
    write_file(folder + "/todo.txt", exported);
    // Lines: 1 the roof, 2 the book, 3 the bank (done), in the default order.
    const std::string todo = "todo-txt -d " + folder + "/config ";
    // "append" puts its word at the end of the line, behind the uid, yet it must be read as part
    // of the text: "... then rest today". "do" comes last because it can move finished lines to
    // done.txt, after which the numbers might no longer fit.
    run(todo + "append 1 today >/dev/null && " + todo + "pri 2 A >/dev/null && " + todo +
        "do 1 >/dev/null");
    const auto report = tracker_test::import_string(
        *store_, ExchangeFormat::todo_txt,
        read_file(folder + "/todo.txt") + read_file(folder + "/done.txt"));
    EXPECT_EQ(report.added, 0u) << tracker::describe(report);
    // The roof was changed twice but counts once; the book is the other. The bank was already
    // finished and stays as it is.
    EXPECT_EQ(report.updated, 2u) << tracker::describe(report);
    EXPECT_EQ(store_->task_count(), 3u);
    const auto roof = task_named("Fix the roof, \"soon\"; then rest today");
    EXPECT_TRUE(roof.done);
    EXPECT_EQ(roof.priority, 2);  // `do` takes the letter off; the task keeps its priority
    EXPECT_EQ(roof.category, "HOUSE");
    EXPECT_EQ(store_->notes(roof.id), "Ask Tom.\nLadder in the shed.");
    // The letter A given by "pri" is priority 1.
    EXPECT_EQ(task_named("Read a book").priority, 1);
}

TEST_F(PeerRoundTrip, TodoTxtCliReplaceKeepsTheTaskAndAddIsNew) {
    if (!installed("todo-txt")) {
        GTEST_SKIP() << "todotxt-cli is not installed";
    }
    const std::string folder = folder_ / "todo";
    std::filesystem::create_directories(folder);
    write_file(folder + "/config", "export TODO_DIR=" + folder +
                                       "\nexport TODO_FILE=$TODO_DIR/todo.txt\n"
                                       "export DONE_FILE=$TODO_DIR/done.txt\n"
                                       "export REPORT_FILE=$TODO_DIR/report.txt\n");
    write_file(folder + "/todo.txt",
               tracker_test::export_string(*store_, ExchangeFormat::todo_txt, 0));
    // Fetched before the change, so that its id can show afterwards that the same task was
    // altered.
    const auto book = task_named("Read a book");
    // `replace` writes the line anew, without its uid; `add` puts a line at the end.
    const std::string todo = "todo-txt -d " + folder + "/config ";
    run(todo + "replace 2 'Read two books' >/dev/null && " + todo + "add 'Buy milk' >/dev/null");
    const std::string changed = read_file(folder + "/todo.txt");
    const std::size_t replaced = changed.find("two books");
    ASSERT_NE(replaced, std::string::npos) << changed;
    // Makes sure that the uid is really gone. If it were kept, the task would be found by it and
    // the test would prove nothing about the neighbours.
    ASSERT_EQ(changed.substr(replaced, changed.find('\n', replaced) - replaced).find("uid:"),
              std::string::npos)
        << changed;
    const auto report = tracker_test::import_string(*store_, ExchangeFormat::todo_txt,
                                                    read_file(folder + "/todo.txt"));
    EXPECT_EQ(report.added, 1u) << tracker::describe(report);
    EXPECT_EQ(report.updated, 1u) << tracker::describe(report);
    EXPECT_EQ(store_->task_count(), 4u);
    // The old id with the new text: the task was changed in place and not replaced by another.
    EXPECT_EQ(store_->task(book.id)->text, "Read two books");
    EXPECT_EQ(task_named("Buy milk").priority, tracker::default_priority);
}

TEST_F(PeerRoundTrip, TaskwarriorTakesTheExportAndGivesItBack) {
    if (!installed("task")) {
        GTEST_SKIP() << "taskwarrior is not installed";
    }
    // Data and settings of its own, so the test does not touch the tasks of whoever runs it.
    const std::string data = folder_ / "taskdata";
    std::filesystem::create_directories(data);
    // Without confirmation=off a command could stop to ask a question. verbose=nothing keeps
    // remarks out of the output that is later read as an export.
    write_file(data + "/rc", "data.location=" + data + "\nconfirmation=off\nverbose=nothing\n");
    const std::string task = "TASKRC=" + data + "/rc TASKDATA=" + data + " task ";
    const std::string first = tracker_test::export_string(*store_, ExchangeFormat::taskwarrior, 0);
    // A second export must be the same text. Identities made up anew each time would turn every
    // task into a new one on the way back.
    EXPECT_EQ(tracker_test::export_string(*store_, ExchangeFormat::taskwarrior, 0), first);
    write_file(folder_ / "out.json", first);
    run(task + "import " + folder_ / "out.json" + " >/dev/null 2>&1");
    // Back unchanged: the same identities, fields and notes.
    auto report =
        tracker_test::import_string(*store_, ExchangeFormat::taskwarrior, run(task + "export"));
    // Nothing may be lost or altered by the passage through the other program, or a task would
    // count as updated here.
    EXPECT_EQ(report.unchanged, 3u) << tracker::describe(report);
    EXPECT_EQ(store_->task_count(), 3u);
    // Changed there: a note, a new due date, one finished, one new task.
    run(task + "'/Read a book/' annotate Chapter one >/dev/null 2>&1 && " + task +
        "'/Fix the roof/' modify due:2027-01-05 >/dev/null 2>&1 && " + task +
        "'/Read a book/' done >/dev/null 2>&1 && " + task +
        "add Plant roses project:Garden.Beds priority:L >/dev/null 2>&1");
    report =
        tracker_test::import_string(*store_, ExchangeFormat::taskwarrior, run(task + "export"));
    EXPECT_EQ(report.added, 1u) << tracker::describe(report);
    EXPECT_EQ(report.updated, 2u) << tracker::describe(report);
    const auto book = task_named("Read a book");
    EXPECT_TRUE(book.done);
    // Searched for rather than compared whole, as the note may come with other text around it.
    EXPECT_NE(store_->notes(book.id).find("Chapter one"), std::string::npos);
    EXPECT_EQ(task_named("Fix the roof, \"soon\"; then rest").due, (Date{2027, 1, 5}));
    const auto roses = task_named("Plant roses");
    // The dot is dropped and the rest is exactly ten letters, so nothing is cut off.
    EXPECT_EQ(roses.category, "GARDENBEDS");
    // The letter L, the low one of the other program's priorities, is stored as 7.
    EXPECT_EQ(roses.priority, 7);
}

}  // namespace
