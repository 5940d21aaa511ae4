// Opening, creating, converting and refusing task files; reading and
// writing tasks, settings and notes as they were given.

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/tracker/task_file_fixture.h"
#include "tracker/store/backups.h"
#include "tracker/store/schema.h"
#include "tracker/store/task_identity.h"

namespace tracker_test {
namespace {

using tracker::Task;
using tracker::TaskStore;

using TaskStoreTest = TaskFileTest;

// These tests check what the store leaves on disk by closing and opening the same file again, or
// by reading it with a plain SQLite connection beside the store. Two groups run one test body over
// a table of cases: texts that must come back unchanged, and files that must be refused. The
// others cover order, import, categories, settings, conversion of an old file and damage found
// after opening. The last ones change environment variables to see where the default file goes,
// and put them back afterwards.
TEST_F(TaskStoreTest, CreatesAPrivateTaskFileInWalModeWithTheCurrentSchema) {
    auto store = open_store();
    EXPECT_TRUE(store->all_tasks().empty());
    EXPECT_EQ(mode_of(file_), 0600u);
    RawDatabase raw(file_);
    EXPECT_EQ(raw.value("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(raw.value("PRAGMA user_version"), std::to_string(tracker::current_schema_version()));
    EXPECT_EQ(raw.value("PRAGMA application_id"), std::to_string(0x54574B32));
}

TEST_F(TaskStoreTest, ATaskIsReadBackAsStoredAfterReopening) {
    Task task = make_task("Call the bank", 2, "house");
    task.due = tracker::Date{2026, 3, 13};
    task.done = tracker::Date{2026, 3, 12};
    // The store is a temporary, so it is closed before the next one opens. What is read below
    // comes from the file and not from anything the first store held.
    const Task added = open_store()->add(task);
    EXPECT_GT(added.id, 0);
    EXPECT_EQ(added.version, 1);
    // Categories are kept in upper case, and the task returned by add already shows the stored
    // form.
    EXPECT_EQ(added.category, "HOUSE");

    const auto read = open_store()->task(added.id);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->text, "Call the bank");
    EXPECT_EQ(read->priority, 2);
    EXPECT_EQ(read->category, "HOUSE");
    EXPECT_EQ(read->due, task.due);
    EXPECT_EQ(read->done, task.done);
    EXPECT_EQ(read->created, added.created);
    EXPECT_EQ(read->version, 1);
    EXPECT_FALSE(read->has_notes);
}

// Open tasks come before done ones, then the lower priority number, then the earlier due date,
// with undated tasks after dated ones of the same priority.
TEST_F(TaskStoreTest, TheDefaultOrderPutsTheMostUrgentOpenTasksFirstAndDoneOnesLast) {
    auto store = open_store();
    const auto add = [&](const char* text, int priority, std::optional<tracker::Date> due,
                         bool done = false) {
        Task task = make_task(text, priority);
        task.due = due;
        if (done) {
            task.done = day_one;
        }
        store->add(task);
    };
    // Has the top priority and the earliest date, so being done is the one thing that can put it
    // last.
    add("done first", 1, day(1), true);
    add("five, no date", 5, std::nullopt);
    add("five, later", 5, day(9));
    add("five, sooner", 5, day(3));
    add("one", 1, std::nullopt);
    std::vector<std::string> texts;
    for (const auto& task : store->all_tasks()) {
        texts.push_back(task.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "five, sooner", "five, later",
                                               "five, no date", "done first"}));

    // Positions count from 0 in the default order: the window starts at 1, after "one", and holds
    // two tasks.
    const auto window = store->tasks(1, 2);
    ASSERT_EQ(window.size(), 2u);
    EXPECT_EQ(window[0].text, "five, sooner");
    EXPECT_EQ(window[1].text, "five, later");
    EXPECT_EQ(store->task_count(), 5u);
    const auto counts = store->counts(day(3));  // "five, sooner" is due that day
    // All five tasks but the done one.
    EXPECT_EQ(counts.open, 4);
    // A task due on the very day counts. "five, later" is due on day 9, "done first" is finished
    // although its date has passed, and the other two have no date.
    EXPECT_EQ(counts.due, 1);
}

// Texts that would change a statement built from them, and letters and
// signs beyond ASCII: each is stored as typed and read back the same; the
// notes' CR LF comes back as the line feed they are stored with.
class StoredVerbatimTest : public TaskFileTest,
                           public ::testing::WithParamInterface<std::string> {};

TEST_P(StoredVerbatimTest, TextCategoryNotesAndSettingsComeBackByteForByte) {
    const std::string& text = GetParam();
    auto store = open_store();
    Task task = store->add(make_task(text));
    ASSERT_EQ(store->set_notes(task, text + "\r\nsecond line"), tracker::ChangeOutcome::stored);
    // The text serves as both name and value, so the name of a setting must pass through unharmed
    // too.
    store->set_setting(text, text);

    // A second store on the same file, so the comparison is with what was written and not with
    // what the first store may remember.
    auto again = open_store();
    ASSERT_EQ(again->all_tasks().size(), 1u);
    EXPECT_EQ(again->all_tasks().front().text, text);
    EXPECT_EQ(again->notes(task.id), text + "\nsecond line");
    EXPECT_EQ(again->setting(text), text);
}

INSTANTIATE_TEST_SUITE_P(Texts, StoredVerbatimTest,
                         ::testing::Values("'); DROP TABLE tasks; --",
                                           "Robert'); DELETE FROM notes;",
                                           "\"double\" and 'single' quotes", "a;b;;c;",
                                           "100% of _all_ \\ ?1 :name",
                                           "\u00e9t\u00e9 \u00fcber \u00a2\u00df",
                                           "\u2554\u2550\u2557 \u2591\u2592\u2593 \u263a"),
                         [](const ::testing::TestParamInfo<std::string>& text_case) {
                             // Named by position, because GoogleTest allows only letters, digits
                             // and underscores in these names and the texts are full of quotes and
                             // signs.
                             return "text" + std::to_string(text_case.index);
                         });

// A task stored without identity is found by the one an export gives it
// (its id and day made), whether it was there before the import or the
// import itself added it; an identity of that form for no such task adds one.
TEST_F(TaskStoreTest, AnImportFindsTasksWithoutIdentityByTheIdentityAnExportGivesThem) {
    auto store = open_store();
    const Task before = store->add(make_task("Call the bank"));
    const auto import = store->begin_import(false);
    tracker::IncomingTask roof;
    roof.text = "Fix the roof";
    // Given here because the identity made further down is built from the id and this time.
    // Without a value there would be nothing to build it from.
    roof.created = 1'772'000'000;
    ASSERT_EQ(import->apply(roof).action, tracker::ImportAction::added);
    // The imported task is the next one added after `before`, so its id is one higher. Another add
    // between the two would break this.
    const tracker::TaskId roof_id = before.id + 1;
    // Builds an incoming task as an export would write it, with its identity made from the id and
    // the creation time of a stored task.
    const auto identified = [](tracker::TaskId id, std::int64_t created, const char* text) {
        tracker::IncomingTask incoming;
        incoming.uid = tracker::made_uid(id, created);
        incoming.text = text;
        return incoming;
    };
    // The text differs from the stored one, so the match can come from the identity alone. It must
    // work even though the task was added earlier in the same import.
    EXPECT_EQ(import->apply(identified(roof_id, *roof.created, "Fix the roof today")).action,
              tracker::ImportAction::updated);
    EXPECT_EQ(import->apply(identified(before.id, before.created, "Call the bank now")).action,
              tracker::ImportAction::updated);
    // No task has this id, so the well-formed identity matches nothing and a third task is added.
    EXPECT_EQ(import->apply(identified(roof_id + 5, *roof.created, "Plant roses")).action,
              tracker::ImportAction::added);
    import->commit();
    EXPECT_EQ(store->task_count(), 3u);
    EXPECT_EQ(store->task(roof_id)->text, "Fix the roof today");
    EXPECT_EQ(store->task(before.id)->text, "Call the bank now");
}

TEST_F(TaskStoreTest, TextIsStoredInItsComposedForm) {
    open_store()->add(make_task("cafe\u0301 \u00a3"));  // café £, the accent typed apart
    RawDatabase raw(file_);
    // Read past the store, which shows that the text was composed before it was written and not
    // while being read. The letter e followed by U+0301 has become the single U+00E9.
    EXPECT_EQ(raw.value("SELECT text FROM tasks"), "caf\u00e9 \u00a3");
}

TEST_F(TaskStoreTest, CategoriesAreOneWhateverTheCaseTheyWereTypedIn) {
    auto store = open_store();
    store->add(make_task("a", 5, "house"));
    store->add(make_task("b", 5, "House"));
    store->add(make_task("c", 5, "t\u00e9l\u00e9"));
    // A task without a category, which must not put an empty entry in the list.
    store->add(make_task("d"));
    // Ends in the final form of sigma, which shares its capital with the ordinary form, so the
    // upper case ends in U+03A3.
    store->add(make_task("e", 5, "\u03c3\u03bf\u03c6\u03bf\u03c2"));  // σοφος, final sigma
    // Five tasks give three categories. Upper case has to follow Unicode here, as changing ASCII
    // letters alone would leave the accented and Greek letters small.
    EXPECT_EQ(store->categories(), (std::vector<std::string>{"HOUSE", "T\u00c9L\u00c9",
                                                             "\u03a3\u039f\u03a6\u039f\u03a3"}));
}

TEST_F(TaskStoreTest, SettingsBelongToTheirTaskFile) {
    auto store = open_store();
    EXPECT_FALSE(store->setting("sort").has_value());
    store->set_setting("sort", "priority");
    // Storing a name again replaces its value, so the later one is read back below.
    store->set_setting("sort", "due desc");
    EXPECT_EQ(open_store()->setting("sort"), "due desc");
    // Another file in the same folder, to show that the setting is tied to the file and not to the
    // folder or the program.
    auto other = TaskStore::open(folder_ / "OTHER.TSK", day_one);
    EXPECT_FALSE(other->setting("sort").has_value());
}

TEST_F(TaskStoreTest, NotesHoldUpTo64KAndNoMore) {
    auto store = open_store();
    const Task task = store->add(make_task("long notes"));
    // Exactly at the limit, which still has to be accepted. One more character below must be
    // refused.
    const std::string full(tracker::max_notes_characters, 'x');
    ASSERT_EQ(store->set_notes(task, full), tracker::ChangeOutcome::stored);
    EXPECT_EQ(store->notes(task.id), full);
    EXPECT_TRUE(store->task(task.id)->has_notes);
    // Read again since storing the notes, so the call below is made with the current task and
    // fails for its length.
    const Task current = *store->task(task.id);
    // Notes that are too long throw, unlike a conflict, which is returned as an outcome. The notes
    // stored before must stay whole.
    EXPECT_THROW(store->set_notes(current, full + "x"), tracker::StoreError);
    EXPECT_EQ(store->notes(task.id), full);
}

TEST_F(TaskStoreTest, TwoConnectionsSeeEachOthersChanges) {
    auto first = open_store();
    auto second = open_store();
    // Taken before the other store writes. The value has meaning only when compared with an
    // earlier one from the same store, where a difference tells that the data should be read
    // again.
    const auto seen = second->data_version();
    const Task task = first->add(make_task("from the first"));
    EXPECT_NE(second->data_version(), seen);
    ASSERT_EQ(second->all_tasks().size(), 1u);

    const auto seen_by_first = first->data_version();
    Task changed = *second->task(task.id);
    changed.text = "changed by the second";
    ASSERT_EQ(second->change(*second->task(task.id), changed), tracker::ChangeOutcome::stored);
    // Works in the other direction as well: the first store notices a change made through the
    // second.
    EXPECT_NE(first->data_version(), seen_by_first);
    EXPECT_EQ(first->task(task.id)->text, "changed by the second");
}

TEST_F(TaskStoreTest, AFileOfTheFirstSchemaIsConvertedAndKeepsItsTasks) {
    {
        // Writes a file with the first schema by hand. The block closes this connection before the
        // store opens the file and converts it.
        RawDatabase raw(file_);
        raw.execute("PRAGMA application_id = " + std::to_string(0x54574B32) +
                    ";"
                    "CREATE TABLE tasks (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                    " text TEXT NOT NULL CHECK (length(text) <= 70),"
                    " priority INTEGER NOT NULL DEFAULT 5 CHECK (priority BETWEEN 1 AND 9),"
                    " category TEXT NOT NULL DEFAULT '' CHECK (length(category) <= 10),"
                    " due TEXT, done TEXT, created INTEGER NOT NULL, changed INTEGER NOT NULL);"
                    "INSERT INTO tasks (text, priority, category, due, created, changed)"
                    " VALUES ('File the taxes', 1, 'TAXES', '1986-04-15', 500000000, 500000000);"
                    "PRAGMA user_version = 1;");
    }
    auto store = open_store();
    const auto tasks = store->all_tasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].text, "File the taxes");
    // The old file holds the date as the text 1986-04-15, which has to be read as year, month and
    // day.
    EXPECT_EQ(tasks[0].due, (tracker::Date{1986, 4, 15}));
    // The old table has no version column, so a converted task starts at 1, the same as a newly
    // added one.
    EXPECT_EQ(tasks[0].version, 1);
    // The old file has no place for notes either. Storing some shows that the converted file takes
    // new kinds of data and that the version just read is accepted for a change.
    EXPECT_EQ(store->set_notes(tasks[0], "receipts"), tracker::ChangeOutcome::stored);
    RawDatabase raw(file_);
    EXPECT_EQ(raw.value("PRAGMA user_version"), std::to_string(tracker::current_schema_version()));
}

// Files the store must refuse with one line, leaving every byte as it was.
struct RefusedFile {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // Creates the file at the given path and must have closed it on return, as the test reads its
    // bytes straight afterwards.
    void (*write)(const std::filesystem::path& file);
    // A part of the expected error. The test searches for it, so the full message may say more.
    const char* message;
};

// An ordinary task file whose schema number is then set one above the highest this program knows.
// The number alone has to be enough for the refusal.
void write_newer_task_file(const std::filesystem::path& file) {
    TaskStore::open(file, day_one)->add(make_task("kept"));
    RawDatabase(file).execute("PRAGMA user_version = " +
                              std::to_string(tracker::current_schema_version() + 1));
}

void write_text_file(const std::filesystem::path& file) {
    test_support::write_file(file, "Pri  Due  Done  Category  Task\n5 call the bank\n");
}

// A sound SQLite database with a table of its own, so being readable by SQLite must not be enough
// to pass as a task file.
void write_other_database(const std::filesystem::path& file) {
    RawDatabase(file).execute("CREATE TABLE recipes (name TEXT); INSERT INTO recipes VALUES ('x')");
}

// A sound task file whose table pages are overwritten past the header.
void write_damaged_task_file(const std::filesystem::path& file) {
    {
        // The block closes the store before the file is read below. In WAL mode, recent pages may
        // still be in the separate log until the last connection closes.
        auto store = TaskStore::open(file, day_one);
        for (int i = 0; i < 400; ++i) {
            store->add(make_task("task number " + std::to_string(i) + std::string(40, '.')));
        }
    }
    auto bytes = test_support::read_file(file);
    // The 400 long texts are there to pass this size, so that the overwritten range lies well
    // inside the file.
    ASSERT_GT(bytes.size(), 8u * 4096u);
    // Covers bytes 12288 to 20479, the fourth and fifth pages of 4096 bytes. The header in the
    // first page stays whole, so the file still looks like a task file.
    for (std::size_t at = 3 * 4096; at < 5 * 4096; ++at) {
        // Keeps the low byte of the product, which gives 0, 7, 14 and so on. A fixed pattern makes
        // the same damage in every run.
        bytes[at] = static_cast<std::uint8_t>(at * 7);
    }
    test_support::write_file(file, std::string(bytes.begin(), bytes.end()));
}

class RefusedFileTest : public TaskFileTest, public ::testing::WithParamInterface<RefusedFile> {};

TEST_P(RefusedFileTest, IsRefusedWithOneLineAndLeftUntouched) {
    GetParam().write(file_);
    const auto before = test_support::read_file(file_);
    // The names in the folder are compared as well, since a backup or SQLite's own log files would
    // not show in the bytes of the task file.
    const auto names_before = test_support::tree(folder_.path());
    ASSERT_FALSE(before.empty());
    try {
        open_store(day(2));
        ADD_FAILURE() << "opened";
    } catch (const tracker::StoreError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
        // The message has to fit on one line, so it must not contain a line break.
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
    EXPECT_EQ(test_support::read_file(file_), before);
    EXPECT_EQ(test_support::tree(folder_.path()), names_before);  // nothing made beside it
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedFileTest,
    ::testing::Values(
        RefusedFile{"newer", write_newer_task_file, "HOME.TSK was written by a newer Taskwright"},
        RefusedFile{"text", write_text_file, "HOME.TSK is not a task file"},
        RefusedFile{"other_database", write_other_database, "HOME.TSK is not a task file"}),
    [](const ::testing::TestParamInfo<RefusedFile>& file_case) {
        return std::string(file_case.param.name);
    });

// The day's check runs beside the program: a damaged file may open, but the
// damage is told as soon as the check ends and no change is stored.
TEST_F(TaskFileTest, DamageFoundByTheDaysCheckStopsEveryChange) {
    write_damaged_task_file(file_);
    // Taken after the damage was done: the store must neither repair the file nor make it worse.
    const auto before = test_support::read_file(file_);
    try {
        auto store = open_store(day(2));
        // The check runs beside the program, so asking for its result before it has ended could
        // find nothing yet.
        wait_for_housekeeping(*store);
        const auto damage = store->damage_found();
        ASSERT_TRUE(damage.has_value());
        // A search from the end that may match only at position 0, which tests how the message
        // begins.
        EXPECT_EQ(damage->rfind("HOME.TSK is damaged", 0), 0u) << *damage;
        EXPECT_THROW(store->add(make_task("one more")), tracker::StoreError);
        EXPECT_THROW(store->set_setting("sort", "text"), tracker::StoreError);
    } catch (const tracker::StoreError& error) {
        // Damage in the pages the opening itself reads is found at once.
        EXPECT_NE(std::string(error.what()).find("is damaged"), std::string::npos) << error.what();
    }
    // Stands after the try block, so the store is closed by now and both ways of finding the
    // damage are held to the same rule.
    EXPECT_EQ(test_support::read_file(file_), before);
    // A damaged file must not be copied as that day's backup.
    EXPECT_FALSE(std::filesystem::exists(tracker::backup_path(file_, day(2))));
}

// The environment belongs to the whole process, so each test here saves the two variables it may
// change and restores them at the end. Otherwise later tests would look for their files in a
// folder of this one.
class DefaultTaskFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            // Copies the value, because the pointer from getenv may not outlive a later setenv. An
            // unset variable is kept as no value, which differs from an empty one.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            // A variable that was unset before is removed again and not set to an empty text.
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
    }

    test_support::TemporaryDirectory folder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DefaultTaskFileTest, LivesUnderXdgDataHomeInAPrivateFolder) {
    ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    // Asking for the path also creates the folder, whose mode is checked below: open to the owner
    // and closed to others.
    const auto file = tracker::default_task_file();
    EXPECT_EQ(file, std::filesystem::path(folder_ / "data/taskwright/HOME.TSK"));
    EXPECT_EQ(mode_of(file.parent_path()), 0700u);
}

TEST_F(DefaultTaskFileTest, FallsBackToTheHomeFolderWhenXdgDataHomeIsUnsetOrRelative) {
    ::setenv("HOME", folder_.path().c_str(), 1);
    // The first round removes XDG_DATA_HOME, the second sets a relative path. Both must give the
    // same file under HOME, as a relative path would depend on the folder the program was started
    // in.
    for (const bool relative : {false, true}) {
        relative ? ::setenv("XDG_DATA_HOME", "relative/data", 1) : ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(tracker::default_task_file(),
                  std::filesystem::path(folder_ / ".local/share/taskwright/HOME.TSK"));
    }
    EXPECT_EQ(mode_of(folder_ / ".local/share/taskwright"), 0700u);
}

}  // namespace
}  // namespace tracker_test
