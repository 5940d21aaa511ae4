// The commands for scripts as a table of invocations on a small task file:
// status, standard output and standard error.

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/file_size_limit.h"
#include "tests/tracker/report_fixture.h"
#include "tracker/cli/command_line.h"
#include "tracker/store/backups.h"
#include "tracker/store/sqlite.h"

namespace {

// The two texts are compared from the start of their streams, so a row may stop once it has shown
// what matters. An empty text asks for more than a filled one: that stream must hold nothing at
// all.
struct Invocation {
    const char* name;
    std::vector<std::string> arguments;  // "FILE" stands for the fixture's task file
    // In the table, 2 goes with a command line that cannot be followed (no text, an unknown
    // option, a word for a task's number) and 1 with one that is understood but refused or not
    // fully carried out.
    int status;
    std::string out;  // expected at the start of standard output
    std::string err;  // expected in standard error ("" for none)
};

// Task numbers and listed lines come from the report fixture: both adds expect 11 as the next free
// number, and DoneTwice needs task 8 to be done already. A change to the fixture's tasks has to be
// followed here. Each row gets a fresh file, so no row sees what another one stored.
const Invocation invocations[] = {
    {"AddsATask",
     {"--file", "FILE", "add", "Call the bank", "--priority", "2", "--due", "2026-03-05",
      "--category", "money"},
     0,
     "Added task 11.\n",
     ""},
    {"AddsWithATypedDate",
     {"add", "Call the bank", "--due", "fri", "--file", "FILE"},
     0,
     "Added task 11.\n",
     ""},
    {"RefusesABadDate",
     {"--file", "FILE", "add", "Call", "--due", "someday"},
     1,
     "",
     "taskwright: 'someday' is no date: "},
    {"RefusesABadPriority",
     {"--file", "FILE", "add", "Call", "--priority", "10"},
     1,
     "",
     "taskwright: --priority: a digit from 1 (do it now) to 9 (some day)\n"},
    {"RefusesALongText",
     {"--file", "FILE", "add", std::string(71, 'a')},
     1,
     "",
     "taskwright: the task's text: up to 70 columns (a wide character takes 2) and 70 "
     "characters\n"},
    {"RefusesALongCategory",
     {"--file", "FILE", "add", "Call", "--category", "ELEVENLETTERS"},
     1,
     "",
     "taskwright: --category: up to 10 letters and 10 columns (a wide letter takes 2)\n"},
    {"AddNeedsText",
     {"--file", "FILE", "add"},
     2,
     "",
     "taskwright: add takes the task's text\nTry 'taskwright --help'.\n"},
    {"UnknownOption",
     {"--file", "FILE", "list", "--colour"},
     2,
     "",
     "taskwright: unknown option '--colour'\n"},
    {"OptionOfAnotherCommand",
     {"--file", "FILE", "done", "3", "--priority", "1"},
     2,
     "",
     "taskwright: --priority does not go with done\n"},
    {"OptionWithoutValue",
     {"--file", "FILE", "add", "Call", "--due"},
     2,
     "",
     "taskwright: --due needs a value\n"},
    {"UnknownCommand", {"--file", "FILE", "frob"}, 2, "", "taskwright: unknown command 'frob'\n"},
    {"ListsToStandardOutput",
     {"--file", "FILE", "list"},
     0,
     "Task list\n\n   Id  Pri  Due        Done      Category    "
     "Task\n-------------------------------------------------\n    1   1   02/27/26!            "
     "CLIENTS     Send the Miller estimate\n",
     ""},
    {"ListsAReadyReport",
     {"--file", "FILE", "list", "overdue"},
     0,
     "Overdue\n\n   Id  Pri  Due        Days  Done      Category    Task\n",
     ""},
    {"UnknownReport",
     {"--file", "FILE", "list", "yearly"},
     2,
     "",
     "taskwright: no report named 'yearly'\n"},
    {"MarksDone", {"--file", "FILE", "done", "2"}, 0, "Task 2 done.\n", ""},
    {"DoneTwice", {"--file", "FILE", "done", "8"}, 1, "", "taskwright: task 8 is done already\n"},
    {"DoneNoSuchTask",
     {"--file", "FILE", "done", "99"},
     1,
     "",
     "taskwright: there is no task 99\n"},
    {"DoneNotANumber",
     {"--file", "FILE", "done", "two"},
     2,
     "",
     "taskwright: 'two' is not a task's number\n"},
    {"MissingFile",
     {"--file", "NOWHERE.TSK", "list"},
     1,
     "",
     "taskwright: NOWHERE.TSK: no such task file\n"},
    {"ExportsCsv",
     {"--file", "FILE", "export", "--format", "csv"},
     0,
     "uid,text,priority,category,due,done,notes,changed,sequence\r\n1-",
     ""},
    {"ExportsTodoTxt", {"--file", "FILE", "export", "--format", "todotxt"}, 0, "(A) ", ""},
    {"ExportsICalendar",
     {"--file", "FILE", "export", "--format", "ics"},
     0,
     "BEGIN:VCALENDAR\r\n",
     ""},
    {"ExportNeedsFormat",
     {"--file", "FILE", "export"},
     2,
     "",
     "taskwright: export needs --format csv, ics, todotxt or taskwarrior\n"},
    {"ExportUnknownFormat",
     {"--file", "FILE", "export", "--format", "xls"},
     2,
     "",
     "taskwright: unknown format 'xls': csv, ics, todotxt or taskwarrior\n"},
    {"ExportToAMissingFolder",
     {"--file", "FILE", "export", "--format", "csv", "--output", "/no such folder/out.csv"},
     1,
     "",
     "taskwright: /no such folder/out.csv: No such file or directory\n"},
    {"ImportsCsv",
     {"--file", "FILE", "import", "--format", "csv", "IMPORT"},
     0,
     "Added 2, updated 0, unchanged 0, conflicts 0, skipped 0, kept aside 0, left out 0.\n",
     ""},
    {"ImportMissingFile",
     {"--file", "FILE", "import", "--format", "csv", "NONE.CSV"},
     1,
     "",
     "taskwright: NONE.CSV: no such file\n"},
    {"ImportBrokenFile",
     {"--file", "FILE", "import", "--format", "csv", "BROKEN"},
     1,
     "",
     "taskwright: BROKEN: line 3: a quoted field is not closed; nothing was imported\n"},
    {"ImportSkips",
     {"--file", "FILE", "import", "--format", "todotxt", "SKIPS"},
     1,
     "Added 1, updated 0, unchanged 0, conflicts 0, skipped 1, kept aside 0, left out 0.\n",
     "taskwright: SKIPS: line 2: skipped: due date 'soon' is no date from 1980 to 2079 (write "
     "2026-12-20)\n"},
    {"ImportEventsOnly",
     {"--file", "FILE", "import", "EVENTS.ics"},
     1,
     "Added 0, updated 0, unchanged 0, conflicts 0, skipped 0, kept aside 1, left out 0.\n",
     "taskwright: EVENTS.ics: line 2: kept aside: an event (VEVENT), not imported: Taskwright "
     "holds tasks only\n"
     "taskwright: EVENTS.ics: Nothing was imported: the file holds no task.\n"},
};

class CommandLine : public testing::TestWithParam<Invocation> {};

// Runs one row in this process: it builds the task file and the import files in a temporary
// folder, puts real paths in place of the table's names, calls run_command_line with string
// streams, and turns the paths back into names before comparing.
TEST_P(CommandLine, AnswersAsExpected) {
    const Invocation& invocation = GetParam();
    test_support::TemporaryDirectory folder;
    const std::string file = folder / "JOBS.TSK";
    {
        // The block lets go of the store before the command runs, so the command opens a finished
        // file and does not share it with the test.
        auto store = tracker::TaskStore::open(file, tracker_test::report_today);
        tracker_test::fill_report_fixture(*store);
    }
    // Two records for "Added 2": the second has a comma inside quotes and an empty priority, and
    // neither may cost it its place. Each of these streams is a temporary, so its file is flushed
    // and closed at the end of its statement, before the command reads it.
    std::ofstream(folder / "IMPORT") << "text,priority\r\nFirst,1\r\n\"Second, with a comma\",\r\n";
    std::ofstream(folder / "BROKEN") << "text\r\nfine\r\n\"not closed\r\n";
    std::ofstream(folder / "SKIPS") << "(B) Fine one\n(C) Bad one due:soon\n";
    std::ofstream(folder / "EVENTS.ics")
        << "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:party\r\nDTSTART:20261231T200000Z\r\n"
           "SUMMARY:Party\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

    std::vector<std::string> arguments;
    // Names of files become paths in the folder, and other words pass through as they are.
    // NONE.CSV and NOWHERE.TSK are turned into paths too, although nothing creates them: they are
    // then sure to be missing, whatever the working folder holds.
    for (const auto& argument : invocation.arguments) {
        if (argument == "FILE") {
            arguments.push_back(file);
        } else if (argument == "IMPORT" || argument == "BROKEN" || argument == "SKIPS" ||
                   argument == "EVENTS.ics" || argument == "NONE.CSV" ||
                   argument == "NOWHERE.TSK") {
            arguments.push_back(folder / argument);
        } else {
            arguments.push_back(argument);
        }
    }
    // The views point into the strings of arguments, so that vector must not change or go away
    // until the command has returned.
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    std::ostringstream out;
    std::ostringstream err;
    tracker::CommandEnvironment environment;
    // A fixed day keeps typed dates such as "fri" and the overdue report the same on each run.
    environment.today = tracker_test::report_today;
    environment.now = 1'772'400'000;
    // Each row names its file with --file. Should a command fall back on the default, it would
    // still stay inside the temporary folder.
    environment.default_file = [&file] { return std::filesystem::path(file); };
    const int status = tracker::run_command_line(views, out, err, environment);

    // Paths of the temporary folder are shown as the names the table uses.
    auto shown = [&folder](std::string text) {
        // Each pass cuts one "<folder>/" out, which shortens the text, so the loop ends once find
        // gives npos. The path of NONE.CSV in the folder becomes plain "NONE.CSV", as the table
        // has it.
        for (std::size_t at; (at = text.find(folder.path() + "/")) != std::string::npos;) {
            text.erase(at, folder.path().size() + 1);
        }
        return text;
    };
    EXPECT_EQ(status, invocation.status);
    // With less output than expected, substr gives what there is, and the comparison fails without
    // throwing.
    EXPECT_EQ(shown(out.str()).substr(0, invocation.out.size()), invocation.out);
    // A prefix of length 0 matches any output, so silence needs a check of its own.
    if (invocation.out.empty()) {
        EXPECT_EQ(out.str(), "");
    }
    if (invocation.err.empty()) {
        EXPECT_EQ(err.str(), "");
    } else {
        // Only the start is compared: for 'someday' the row ends after "is no date: " and leaves
        // the rest of the message open.
        EXPECT_EQ(shown(err.str()).substr(0, invocation.err.size()), invocation.err);
    }
}

INSTANTIATE_TEST_SUITE_P(Invocations, CommandLine, testing::ValuesIn(invocations),
                         [](const testing::TestParamInfo<Invocation>& invocation) {
                             // The name becomes the last part of the test's name, as in
                             // Invocations/CommandLine.AnswersAsExpected/AddsATask. GoogleTest
                             // needs it to be unique in the table and made of letters, digits and
                             // underscores.
                             return std::string(invocation.param.name);
                         });

// An import into a file not there yet is built beside it and put in place
// whole: the same answer, tasks, indexes and log mode as the same import
// into an empty task file, and no file at all when it fails.
struct NewFileImport {
    const char* name;
    // The whole CSV text, written to IN.csv as it stands.
    std::string input;
    // Both imports, into the empty file and into the new one, have to end with this status.
    int status;
};

const NewFileImport new_file_imports[] = {
    {"Plain", "uid,text,priority\r\na1,First,1\r\na2,Second,2\r\n", 0},
    // The second copy of a1 is found by its identity; a line without one
    // brings the look-ups by identity back midway.
    {"RepeatedIdentity",
     "uid,text,priority,sequence\r\na1,First,1,0\r\na2,Second,2,0\r\na1,First again,3,1\r\n", 0},
    {"WithoutIdentity",
     "uid,text,priority\r\na1,First,1\r\n,No identity,2\r\na2,Last,3\r\na2,Last,4\r\n", 0},
    {"Broken", "uid,text\r\na1,fine\r\na2,\"not closed\r\n", 1},
};

class NewFileImports : public testing::TestWithParam<NewFileImport> {};

// The rows list no expected tasks. The same input is imported twice, once into an empty task file
// and once under a name where no file exists, and the two results are compared with each other.
TEST_P(NewFileImports, StoreWhatAnImportIntoAnEmptyFileStores) {
    test_support::TemporaryDirectory folder;
    std::ofstream(folder / "IN.csv") << GetParam().input;
    const std::string empty = folder / "EMPTY.TSK";
    // The store returned is dropped at the end of this statement, which leaves a task file without
    // tasks on the disk.
    tracker::TaskStore::open(empty, tracker_test::report_today);
    // Runs one import into the given file, returns its status and leaves in said what it printed,
    // standard output first and then standard error.
    const auto import_into = [&](const std::string& file, std::string& said) {
        const std::vector<std::string> arguments = {"--file", file, "import", folder / "IN.csv"};
        const std::vector<std::string_view> views(arguments.begin(), arguments.end());
        std::ostringstream out;
        std::ostringstream err;
        tracker::CommandEnvironment environment;
        // Both runs get the same day and the same time, so a difference between the two files
        // cannot come from the clock.
        environment.today = tracker_test::report_today;
        environment.now = 1'772'400'000;
        const int status = tracker::run_command_line(views, out, err, environment);
        said = out.str() + err.str();
        return status;
    };
    std::string into_empty;
    std::string into_new;
    const std::string made = folder / "NEW.TSK";
    EXPECT_EQ(import_into(empty, into_empty), GetParam().status);
    EXPECT_EQ(import_into(made, into_new), GetParam().status);
    // The targets have different names, so equal answers also mean that neither mentions its
    // target.
    EXPECT_EQ(into_new, into_empty);
    if (GetParam().status != 0) {  // neither the file nor a partial one
        // The comparison by prefix also catches files with an ending added to the name, such as
        // the NEW.TSK-wal and NEW.TSK-journal that SQLite keeps beside a database.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            EXPECT_FALSE(entry.path().filename().string().starts_with("NEW.TSK")) << entry.path();
        }
        // After a failed import there is no NEW.TSK to open, so the comparison of contents is left
        // out.
        return;
    }
    // Writes the schema, tasks, counts, word index and log mode out as one text, a line for each
    // row, so that one comparison covers them all.
    const auto stored = [](const std::string& file) {
        // Read-only, so that looking at a file neither creates it nor changes it.
        tracker::sqlite::Database database(file, SQLITE_OPEN_READONLY);
        std::string text;
        // Each query on a table has an ORDER BY, since SQL promises no order without one. In SQL,
        // || with a null on one side gives null, so coalesce keeps a task without a uid from
        // losing its whole line. The blocks go through hex because they are binary.
        for (const char* query :
             {"SELECT type || name || sql FROM sqlite_schema ORDER BY name",
              "SELECT id || text || priority || coalesce(uid, '-') || version FROM tasks"
              " ORDER BY id",
              "SELECT finished || due_up || tasks FROM task_counts ORDER BY 1",
              "SELECT id || hex(block) FROM text_words_data ORDER BY id", "PRAGMA journal_mode"}) {
            tracker::sqlite::Statement rows(database, query);
            while (rows.step()) {
                text += rows.text(0) + "\n";
            }
        }
        return text;
    };
    EXPECT_EQ(stored(made), stored(empty));
    EXPECT_NE(stored(made).find("\nwal\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Inputs, NewFileImports, testing::ValuesIn(new_file_imports),
                         [](const testing::TestParamInfo<NewFileImport>& input) {
                             return std::string(input.param.name);
                         });

// A stand-in for the system's spooler, first on the PATH: it keeps its
// arguments and the job it was handed.
TEST(PrintedReport, ReachesTheSpoolerWithItsPitch) {
    test_support::TemporaryDirectory folder;
    const std::string file = folder / "JOBS.TSK";
    {
        auto store = tracker::TaskStore::open(file, tracker_test::report_today);
        tracker_test::fill_report_fixture(*store);
    }
    // The script has to be called lp, the command that the print option looks for on the PATH.
    const std::string spooler = folder / "lp";
    // echo joins the arguments with spaces into one line, and cat copies standard input, where the
    // job arrives. The stream is closed at the end of the statement, before the script is made
    // executable and run.
    std::ofstream(spooler) << "#!/bin/sh\necho \"$@\" > " << folder.path() << "/arguments\ncat > "
                           << folder.path() << "/job\n";
    ::chmod(spooler.c_str(), 0755);
    const char* old_path = std::getenv("PATH");
    // Copied into a string now, because the setenv below may invalidate the pointer getenv gave.
    // The old folders stay on the new PATH behind the temporary one, as the script itself needs
    // cat.
    const std::string kept_path = old_path != nullptr ? old_path : "/usr/bin:/bin";
    ::setenv("PATH", (folder.path() + ":" + kept_path).c_str(), 1);

    const std::vector<std::string_view> arguments = {"--file", file, "list", "--notes", "--print"};
    std::ostringstream out;
    std::ostringstream err;
    tracker::CommandEnvironment environment;
    environment.today = tracker_test::report_today;
    // The pitch shows up twice: in the spooler's argument (cpi=12) and in the width of the lines,
    // where 96 columns at 12 to the inch take 8 inches.
    environment.printer_pitch = 12;
    // PATH belongs to the whole process, so it is put back straight after the command, before a
    // check can fail.
    const int status = tracker::run_command_line(arguments, out, err, environment);
    ::setenv("PATH", kept_path.c_str(), 1);

    EXPECT_EQ(status, 0) << err.str();
    // The script's files are read as soon as the command has returned, so the command has to wait
    // until the spooler is done. A file that was never written reads as an empty text and fails
    // the comparison.
    std::stringstream arguments_seen;
    arguments_seen << std::ifstream(folder / "arguments").rdbuf();
    EXPECT_EQ(arguments_seen.str(), "-o cpi=12\n");
    std::stringstream read;
    read << std::ifstream(folder / "job").rdbuf();
    const std::string job = read.str();
    // Twelve to the inch: lines of 96, two pages.
    const std::string first_line = job.substr(0, job.find('\n'));
    EXPECT_EQ(first_line.size(), 96u);
    EXPECT_TRUE(first_line.ends_with("Page 1"));
    // One form feed for each page, the last one included.
    EXPECT_EQ(std::count(job.begin(), job.end(), '\f'), 2);
}

// The day's first add and done go on beside the day's backup: each is
// stored and said, and the backup is the file as it was before the first.
TEST(DaysFirstCommand, StoresBesideTheBackupOfTheFileAsItWas) {
    test_support::TemporaryDirectory folder;
    const std::string file = folder / "JOBS.TSK";
    std::size_t tasks_before = 0;
    {
        auto store = tracker::TaskStore::open(file, tracker_test::report_today);
        tracker_test::fill_report_fixture(*store);
        // Counted while the store is still open, and before either command has added anything.
        tasks_before = store->task_count();
    }
    // The file was last opened for report_today, so a command run a day later is the first of a
    // new day.
    const tracker::Date next_day = tracker::add_days(tracker_test::report_today, 1);
    tracker::CommandEnvironment environment;
    environment.today = next_day;
    // The order matters: the add is the day's first command, and the done that follows must leave
    // the backup alone.
    for (const std::vector<std::string_view>& arguments :
         {std::vector<std::string_view>{"--file", file, "add", "Beside the backup"},
          std::vector<std::string_view>{"--file", file, "done", "1"}}) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(tracker::run_command_line(arguments, out, err, environment), 0) << err.str();
        EXPECT_EQ(err.str(), "");
        EXPECT_FALSE(out.str().empty());
    }
    const auto backup = tracker::backup_path(file, next_day);
    // Stops here if there is no backup, as the checks below have to open it.
    ASSERT_TRUE(std::filesystem::exists(backup));
    const auto kept = tracker::TaskStore::open_for_reading(backup, next_day);
    // A backup taken after the add would hold one task more, and one taken after the done would
    // show task 1 as done. Both checks together place it before the first command.
    EXPECT_EQ(kept->task_count(), tasks_before);
    EXPECT_FALSE(kept->task(1)->is_done());
    const auto now = tracker::TaskStore::open_for_reading(file, next_day);
    EXPECT_EQ(now->task_count(), tasks_before + 1);
    EXPECT_TRUE(now->task(1)->is_done());
}

// A full disk, a file that takes no more: the commands that only read still
// work, a report written is private whatever the umask, and an add whose
// backup cannot be made says so and is stored all the same.
TEST(FullDisk, ReadingCommandsWorkAndAMissingBackupIsToldNotFatal) {
    test_support::TemporaryDirectory folder;
    const std::string file = folder / "JOBS.TSK";
    {
        auto store = tracker::TaskStore::open(file, tracker_test::report_today);
        tracker_test::fill_report_fixture(*store);
        // At least 200,000 bytes (100 times 2,000), so that the file is much larger than what one
        // add has to write. Half its size, the limit used further down, then stops a full copy but
        // leaves room for the add.
        for (int i = 0; i < 100; ++i) {
            store->set_setting("padding " + std::to_string(i), std::string(2000, 'p'));
        }
    }
    // Taken after the store is closed: on the last close SQLite moves what its write-ahead log
    // holds into the file itself.
    const auto size = std::filesystem::file_size(file);
    // Returns the status and standard output, and replaces err with what this run wrote to
    // standard error, so err tells of the latest run only.
    const auto run = [&](std::vector<std::string_view> arguments, tracker::Date today,
                         std::string& err) {
        std::ostringstream out;
        std::ostringstream errors;
        tracker::CommandEnvironment environment;
        environment.today = today;
        const int status = tracker::run_command_line(arguments, out, errors, environment);
        err = errors.str();
        return std::pair{status, out.str()};
    };
    std::string err;
    {
        // With a limit of one byte, a command that had to write to the task file in order to read
        // it would fail here. The limit lasts as long as this object, so the block ends it before
        // the report is written.
        const test_support::FileSizeLimit full(1);
        const auto [listed, list] = run({"--file", file, "list"}, tracker_test::report_today, err);
        EXPECT_EQ(listed, 0) << err;
        EXPECT_NE(list.find("Send the Miller estimate"), std::string::npos);
        const auto [exported, csv] =
            run({"--file", file, "export", "--format", "csv"}, tracker_test::report_today, err);
        EXPECT_EQ(exported, 0) << err;
        EXPECT_NE(csv.find("Send the Miller estimate"), std::string::npos);
    }
    // A umask of 0 takes no permission away, so the 0600 seen below must be what the program
    // itself asked for. It counts for the whole process and is put back before the checks.
    const mode_t previous = ::umask(0);
    const std::string report = folder / "report.txt";
    const auto [written, nothing] = run({"--file", file, "list", "--notes", "--output", report},
                                        tracker_test::report_today, err);
    ::umask(previous);
    EXPECT_EQ(written, 0) << err;
    struct stat status {};
    ASSERT_EQ(::stat(report.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A new day again, so that the add tries to make a backup first.
    const tracker::Date next_day = tracker::add_days(tracker_test::report_today, 1);
    {
        // The backup is as large as the file and cannot fit into half its size.
        const test_support::FileSizeLimit nearly_full(size / 2);
        const auto [added, said] = run({"--file", file, "add", "Stored anyway"}, next_day, err);
        EXPECT_EQ(added, 0) << err;
        // rfind with position 0 looks at the start only, so a result of 0 means "begins with".
        EXPECT_EQ(said.rfind("Added task", 0), 0u);
    }
    // err is declared outside the block and still holds the add's message. The backup is named as
    // the task file's name, a dot and the day in ISO form.
    EXPECT_EQ(err.rfind("taskwright: The day's backup JOBS.TSK." + tracker::to_iso(next_day) +
                            " could not be made",
                        0),
              0u)
        << err;
}

}  // namespace
