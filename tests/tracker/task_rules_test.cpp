// The rules of a task through every way a task comes in (the form, the
// command line, each import, the rename of a category, the store): the same
// input gets the same answer everywhere. Then texts of many scripts added,
// stored, exported and imported back unchanged, and a file of an earlier
// version opened as it was.

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tracker/exchange_strings.h"
#include "tests/tracker/task_file_fixture.h"
#include "tracker/cli/command_line.h"
#include "tracker/exchange/task_exchange.h"
#include "tracker/rules/task_operations.h"
#include "tracker/rules/task_rules.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/screens/task_form.h"
#include "tracker/view/task_view.h"

namespace {

using tracker::ExchangeFormat;
using tracker::TaskField;

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

struct RuleCase {
    const char* name;
    std::string text;
    std::string category;
    std::optional<TaskField> broken;  // nothing: the task is taken
    bool in_todo_txt = true;          // todo.txt can say it (a tag is one word)
    bool in_icalendar = true;         // libical keeps it (it drops a blank value)
    const char* said = nullptr;       // in every refusal, in place of the field's name
};

void PrintTo(const RuleCase& c, std::ostream* out) {
    *out << c.name;
}

const RuleCase rule_cases[] = {
    {"Plain", "Pay the rent", "home", std::nullopt},
    {"LettersOfAnyScript", "Tea \u2713 \u65e5\u672c \u20ac5", "\u00e9lan", std::nullopt},
    {"Greek", "Pay", "\u03a3\u03bf\u03c6\u03cc\u03c2", std::nullopt},
    {"TenColumnsOfWideLetters", "Pay", "\u65e5\u672c\u8a9e\u65e5\u672c", std::nullopt},
    {"TwelveColumnsOfWideLetters", "Pay", "\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e",
     TaskField::category},
    {"CategoryWithSpaceAndDigits", "Pay", "ho me 42", TaskField::category, false},
    {"CategoryWithEscape", "Pay", "\x1b[31m", TaskField::category},
    {"ElevenLetters", "Pay", "abcdefghijk", TaskField::category},
    {"TextWithBell", "a\x07z", "", TaskField::text},
    {"SeventyColumnsOfWideCharacters", repeated("\u65e5", 35), "", std::nullopt},
    {"SeventyTwoColumnsOfWideCharacters", repeated("\u65e5", 36), "", TaskField::text},
    {"SeventyOneLetters", std::string(71, 'a'), "", TaskField::text},
    {"AccentTypedApart", "Cafe\u0301", "", std::nullopt},
    {"Blank", "   ", "", TaskField::text, false, false},
    {"NotUtf8",
     "a\xff"
     "z",
     "", TaskField::text, true, true, "not UTF-8"},
};

// What one way in made of a case: taken, or refused with a message.
struct Answer {
    bool taken = false;
    std::string message;
};

std::string label_of(TaskField field) {
    return std::string(tracker::field_label(field));
}

class RulesEverywhere : public testing::TestWithParam<RuleCase> {
protected:
    // A refusal names the field (an import or the form by its label, the
    // command line by its argument).
    void expect_answer(const Answer& answer, const std::string& field_name, const char* way) const {
        const RuleCase& c = GetParam();
        EXPECT_EQ(answer.taken, !c.broken.has_value()) << way << ": " << answer.message;
        if (c.broken && !answer.taken) {
            EXPECT_NE(answer.message.find(c.said != nullptr ? c.said : field_name),
                      std::string::npos)
                << way << ": " << answer.message;
        }
    }

    Answer imported(ExchangeFormat format, const std::string& bytes) {
        auto store = tracker::TaskStore::open(folder / "import.tsk", tracker_test::day_one);
        const auto report = tracker_test::import_string(*store, format, bytes);
        if (report.broken) {
            return {false, report.broken->reason};
        }
        if (!report.skipped.empty()) {
            return {false, report.skipped.front().reason};
        }
        return {report.added == 1, tracker::describe(report)};
    }

    // An import keeps a task whose category breaks the rules: the category
    // is made valid, and the report says so.
    void expect_imported(const Answer& answer, const std::string& field_name,
                         const char* way) const {
        const RuleCase& c = GetParam();
        if (c.broken != TaskField::category) {
            expect_answer(answer, field_name, way);
            return;
        }
        EXPECT_TRUE(answer.taken) << way << ": " << answer.message;
        const std::string valid = tracker::valid_category(c.category);
        EXPECT_NE(answer.message.find("stored as " + (valid.empty() ? "none" : valid)),
                  std::string::npos)
            << way << ": " << answer.message;
    }

    test_support::TemporaryDirectory folder;
};

std::string csv_field(const std::string& value) {
    std::string quoted = "\"";
    for (const char c : value) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

// A JSON string holding the bytes as they are: control characters escaped,
// anything else (bytes that are not UTF-8 too) left for the reader to judge.
std::string json_string(const std::string& value) {
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') {
            quoted += std::string("\\") + c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

TEST_P(RulesEverywhere, GetTheSameAnswer) {
    const RuleCase& c = GetParam();
    const std::string field = c.broken ? label_of(*c.broken) : "";

    const auto form = tracker::check_form({c.text, "5", c.category, "", ""}, tracker::Task{},
                                          tracker_test::day_one, tracker::DateFormat::iso);
    if (c.text.find('\xff') == std::string::npos) {  // the form only ever holds UTF-8
        expect_answer({form.task.has_value(), form.message}, field, "form");
    }

    std::vector<std::string> arguments = {"--file", folder / "cli.tsk", "add", c.text};
    if (!c.category.empty()) {
        arguments.insert(arguments.end(), {"--category", c.category});
    }
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    std::ostringstream out;
    std::ostringstream err;
    tracker::CommandEnvironment environment;
    environment.today = tracker_test::day_one;
    const int status = tracker::run_command_line(views, out, err, environment);
    expect_answer({status == 0, err.str()},
                  c.broken == TaskField::category ? "--category" : "the task's text",
                  "command line");

    expect_imported(imported(ExchangeFormat::csv, "text,category\r\n" + csv_field(c.text) + "," +
                                                      csv_field(c.category) + "\r\n"),
                    field, "CSV");
    if (c.in_icalendar) {
        expect_imported(
            imported(ExchangeFormat::icalendar,
                     "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\n"
                     "BEGIN:VTODO\r\nUID:rule-case\r\nSUMMARY:" +
                         c.text + "\r\n" +
                         (c.category.empty() ? "" : "CATEGORIES:" + c.category + "\r\n") +
                         "END:VTODO\r\nEND:VCALENDAR\r\n"),
            field, "iCalendar");
    }
    if (c.in_todo_txt) {
        expect_imported(imported(ExchangeFormat::todo_txt,
                                 c.text + (c.category.empty() ? "" : " +" + c.category) + "\n"),
                        field, "todo.txt");
    }

    expect_imported(
        imported(ExchangeFormat::taskwarrior,
                 "[{\"description\":" + json_string(c.text) +
                     (c.category.empty() ? "" : ",\"project\":" + json_string(c.category)) +
                     ",\"status\":\"pending\"}]"),
        field, "Taskwarrior");

    auto store = tracker::TaskStore::open(folder / "store.tsk", tracker_test::day_one);
    Answer stored{true, ""};
    try {
        store->add(tracker_test::make_task(c.text, 5, c.category));
    } catch (const tracker::StoreError& error) {
        stored = {false, error.what()};
    }
    expect_answer(stored, field, "store");

    if (c.broken != TaskField::text) {
        store->add(tracker_test::make_task("renamed", 5, "OLD"));
        const auto renamed = tracker::rename_category(*store, "old", c.category);
        if (!c.category.empty()) {
            expect_answer({renamed.renamed, renamed.message}, field, "rename");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RulesEverywhere, testing::ValuesIn(rule_cases),
                         [](const testing::TestParamInfo<RuleCase>& c) {
                             return std::string(c.param.name);
                         });

TEST(TaskRules, ACategoryIsComparedByCaseFoldingAndShownInCapitals) {
    EXPECT_TRUE(tracker::same_category("STRASSE", "stra\u00dfe"));
    EXPECT_TRUE(
        tracker::same_category("\u03a3\u039f\u03a6\u039f\u03a3", "\u03c3\u03bf\u03c6\u03bf\u03c2"));
    EXPECT_FALSE(tracker::same_category("HOME", "HOMES"));
    EXPECT_EQ(tracker::normal_category("stra\u00dfe"), "STRA\u1e9eE");
    EXPECT_EQ(tracker::normal_category("\u03c3\u03bf\u03c6\u03cc\u03c2"),
              "\u03a3\u039f\u03a6\u038c\u03a3");
    EXPECT_EQ(tracker::normal_category("e\u0301lan"), "\u00c9LAN");
}

TEST(TaskRules, AnyTextIsMadeIntoAValidCategory) {
    EXPECT_EQ(tracker::valid_category("ho me 42"), "HOME");
    EXPECT_EQ(tracker::valid_category("\x1b[31m"), "M");
    EXPECT_EQ(tracker::valid_category("work/urgent!"), "WORKURGENT");
    EXPECT_EQ(tracker::valid_category("\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e"),
              "\u65e5\u672c\u8a9e\u65e5\u672c");
    EXPECT_EQ(tracker::valid_category("12 34"), "");
    for (const char* any :
         {"ho me 42", "\u00e9l\u00e0n-v\u00eet", "a\u0301b\u0301c\u0301d\u0301"}) {
        EXPECT_FALSE(tracker::category_rule_break(tracker::valid_category(any))) << any;
    }
}

TEST(TaskRules, WidthsCountWhatTheTerminalShows) {
    EXPECT_EQ(tracker::text_width("abc"), 3u);
    EXPECT_EQ(tracker::text_width("\u65e5\u672c"), 4u);
    EXPECT_EQ(tracker::text_width("e\u0301"), 1u);
    EXPECT_EQ(tracker::text_width("\U0001F600"), 2u);
    EXPECT_EQ(tracker::text_width("\U0001F469\u200D\U0001F4BB"), 2u);  // one joined emoji
    EXPECT_EQ(tracker::bytes_within_width("a\u65e5b", 2), 1u);         // never half a character
}

// Texts of many scripts, each added from the command line, then exported in
// every format and imported into a new file: each comes back as stored, in
// its composed form.
struct Text {
    std::string typed;
    std::string stored;
    std::string category;  // typed; stored in capitals
    std::string category_stored;
};

const std::vector<Text> texts = {
    {"\u00e9", "\u00e9", "\u00e9lan", "\u00c9LAN"},
    {"Pay rent 800 \u20ac monthly", "Pay rent 800 \u20ac monthly", "", ""},
    {"Tea \u2713", "Tea \u2713", "", ""},
    {"Stra\u00dfe and STRASSE", "Stra\u00dfe and STRASSE", "stra\u00dfe", "STRA\u1e9eE"},
    {"\u03a3\u03bf\u03c6\u03cc\u03c2 \u03c3\u03c2", "\u03a3\u03bf\u03c6\u03cc\u03c2 \u03c3\u03c2",
     "\u03c3\u03bf\u03c6\u03cc\u03c2", "\u03a3\u039f\u03a6\u038c\u03a3"},
    {"\u65e5\u672c", "\u65e5\u672c", "\u65e5\u672c", "\u65e5\u672c"},
    {"Party \U0001F389 \U0001F469\u200D\U0001F4BB", "Party \U0001F389 \U0001F469\u200D\U0001F4BB",
     "", ""},
    {"Cafe\u0301", "Caf\u00e9", "cafe\u0301", "CAF\u00c9"},
    {"Caf\u00e9", "Caf\u00e9", "caf\u00e9", "CAF\u00c9"},
    {repeated("\u65e5", 35), repeated("\u65e5", 35), "", ""},
};

TEST(UnicodeText, IsStoredExportedAndImportedBackUnchanged) {
    test_support::TemporaryDirectory folder;
    const std::string file = folder / "texts.tsk";
    tracker::CommandEnvironment environment;
    environment.today = tracker_test::day_one;
    for (const Text& text : texts) {
        std::vector<std::string> arguments = {"--file", file, "add", text.typed};
        if (!text.category.empty()) {
            arguments.insert(arguments.end(), {"--category", text.category});
        }
        const std::vector<std::string_view> views(arguments.begin(), arguments.end());
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(tracker::run_command_line(views, out, err, environment), 0)
            << text.typed << ": " << err.str();
    }
    auto store = tracker::TaskStore::open(file, tracker_test::day_one);
    const auto expect_texts = [](tracker::TaskStore& tasks, const char* where) {
        std::vector<tracker::Task> all = tasks.all_tasks();
        std::sort(all.begin(), all.end(),
                  [](const tracker::Task& a, const tracker::Task& b) { return a.id < b.id; });
        ASSERT_EQ(all.size(), texts.size()) << where;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(all[i].text, texts[i].stored) << where;
            EXPECT_EQ(all[i].category, texts[i].category_stored) << where;
        }
    };
    expect_texts(*store, "stored");
    for (const ExchangeFormat format :
         {ExchangeFormat::csv, ExchangeFormat::icalendar, ExchangeFormat::todo_txt}) {
        const std::string exported = tracker_test::export_string(*store, format, 1'772'400'000);
        const std::string other =
            folder / ("copy" + std::to_string(static_cast<int>(format)) + ".tsk");
        auto copy = tracker::TaskStore::open(other, tracker_test::day_one);
        const auto report = tracker_test::import_string(*copy, format, exported);
        EXPECT_TRUE(report.skipped.empty() && !report.broken) << tracker::describe(report);
        expect_texts(*copy, exported.c_str());
    }
}

// A file may spell one category several ways (capitals or not, an accent
// typed apart, SS for ß), from an older version or another program: it is
// listed once, filtered, renamed and undone as one category.
TEST(StoredCategories, SpeltSeveralWaysAreOneCategory) {
    test_support::TemporaryDirectory folder;
    const std::string file = folder / "spelt.tsk";
    const std::vector<std::string> spellings = {"home",        "HOME",       "Home",      "STRASSE",
                                                "STRA\u00dfE", "E\u0301LAN", "\u00c9LAN", "work"};
    {
        auto store = tracker::TaskStore::open(file, tracker_test::day_one);
        for (std::size_t i = 0; i < spellings.size(); ++i) {
            store->add(tracker_test::make_task("task " + std::to_string(i), 5, "work"));
        }
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        for (std::size_t i = 0; i < spellings.size(); ++i) {
            const std::string update = "UPDATE tasks SET category = '" + spellings[i] +
                                       "' WHERE text = 'task " + std::to_string(i) + "'";
            ASSERT_EQ(sqlite3_exec(db, update.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(db);
    }
    auto store = tracker::TaskStore::open(file, tracker_test::day_one);
    EXPECT_EQ(store->categories(),
              (std::vector<std::string>{"HOME", "STRASSE", "work", "\u00c9LAN"}));

    tracker::FilterSpec filter;
    filter.categories = {"\u00e9lan"};
    EXPECT_EQ(tracker::compute_view(store->all_tasks(), tracker::SortSpec{}, filter,
                                    tracker_test::day_one)
                  .size(),
              2u);

    const auto renamed = tracker::rename_category(*store, "strasse", "road");
    EXPECT_TRUE(renamed.renamed) << renamed.message;
    EXPECT_EQ(store->categories(), (std::vector<std::string>{"HOME", "ROAD", "work", "\u00c9LAN"}));
    ASSERT_TRUE(store->undo());
    std::vector<std::string> after_undo;
    for (const tracker::Task& task : store->all_tasks()) {
        after_undo.push_back(task.category);
    }
    EXPECT_EQ(after_undo, spellings);  // each task its own spelling again
}

// A task file as the versions before Unicode text left it: text in UTF-8,
// notes with CR LF line ends. It opens, reads as it was (notes with line
// feeds), and its tasks go out and come back.
TEST(EarlierFile, OpensUnchangedAndRoundTrips) {
    test_support::TemporaryDirectory folder;
    const std::string file = folder / "old.tsk";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        const char* schema =
            "PRAGMA application_id = 1415007026;"
            "CREATE TABLE tasks (id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " text TEXT NOT NULL CHECK (length(text) <= 70),"
            " priority INTEGER NOT NULL DEFAULT 5 CHECK (priority BETWEEN 1 AND 9),"
            " category TEXT NOT NULL DEFAULT '' CHECK (length(category) <= 10),"
            " due TEXT, done TEXT, created INTEGER NOT NULL, changed INTEGER NOT NULL,"
            " version INTEGER NOT NULL DEFAULT 1, uid TEXT);"
            "CREATE TABLE notes (task_id INTEGER PRIMARY KEY REFERENCES tasks (id)"
            " ON DELETE CASCADE, body TEXT NOT NULL CHECK (length(body) <= 65536));"
            "CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT NOT NULL);"
            "CREATE INDEX tasks_by_urgency ON tasks (done IS NOT NULL, priority, due IS NULL, due);"
            "CREATE INDEX tasks_by_category ON tasks (category);"
            "CREATE TABLE notes_deletions (task_id INTEGER NOT NULL REFERENCES tasks (id)"
            " ON DELETE CASCADE, seq INTEGER NOT NULL, position INTEGER NOT NULL,"
            " body TEXT NOT NULL, PRIMARY KEY (task_id, seq));"
            "CREATE UNIQUE INDEX tasks_by_uid ON tasks (uid) WHERE uid IS NOT NULL;"
            "INSERT INTO tasks (text, priority, category, created, changed)"
            " VALUES ('Caf\xc3\xa9 \xc2\xa3 \xe2\x95\x94', 2, 'T\xc3\x89L\xc3\x89', 1700000000,"
            " 1700000000);"
            "INSERT INTO tasks (text, category, created, changed)"
            " VALUES ('From the command line', 'HO ME 42', 1700000000, 1700000000);"
            "INSERT INTO notes VALUES (1, 'line one\r\nline two\r\n');"
            "INSERT INTO notes_deletions VALUES (1, 0, 4, 'x\r\ny');"
            "PRAGMA user_version = 4;";
        ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    auto store = tracker::TaskStore::open(file, tracker_test::day_one);
    const auto first = store->task(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "Caf\u00e9 \u00a3 \u2554");
    EXPECT_EQ(first->category, "T\u00c9L\u00c9");
    EXPECT_EQ(store->notes(1), "line one\nline two\n");
    EXPECT_EQ(store->notes_deletions(1).front().text, "x\ny");

    // A category stored under older rules stays, and the task still saves.
    tracker::Task older = *store->task(2);
    tracker::Task changed = older;
    changed.text = "Changed from the screen";
    EXPECT_EQ(store->change(older, changed), tracker::ChangeOutcome::stored);
    EXPECT_EQ(store->task(2)->category, "HO ME 42");

    const std::string exported =
        tracker_test::export_string(*store, ExchangeFormat::csv, 1'772'400'000);
    const auto report = tracker_test::import_string(*store, ExchangeFormat::csv, exported);
    EXPECT_EQ(report.unchanged, 1u)
        << tracker::describe(report);  // the category breaks today's rules
    EXPECT_EQ(store->task(1)->text, "Caf\u00e9 \u00a3 \u2554");
}

}  // namespace
