// Each format's round trip over random tasks: what is written reads back as
// the same tasks, notes and identities.

#include <array>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tracker/exchange_strings.h"
#include "tracker/exchange/task_exchange.h"
#include "tracker/exchange/vtodo_fields.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/store/task_identity.h"

namespace {

using tracker::ExchangeFormat;

// A task with what travels beside it in a file. It serves both as the input to the writer and as
// what the reader must give back; an empty uid means the task has no identity yet.
struct ExchangedTask {
    tracker::Task task;
    std::string notes;
    std::string uid;
};

// Letters that stress the formats: separators, quotes, escapes and code page
// 437 letters (é ü ñ Ä £ ½ ░ and the smiley, byte 1).
// Characters a format could mistake for its own, and letters and signs of
// many widths (a combining accent and a joined emoji among them).
const std::vector<std::string> awkward = {",",          "\"",      ";",
                                          "\\",         "%",       ":",
                                          "+",          "@",       "(",
                                          ")",          "x",       "X",
                                          " ",          "\u00e9",  "\u00fc",
                                          "\u00c4",     "\u00a3",  "\u00bd",
                                          "\u20ac",     "\u2713",  "\u65e5",
                                          "\u00df",     "\u03a3",  "\u03c2",
                                          "\U0001F600", "e\u0301", "\U0001F469\u200D\U0001F4BB"};
// For categories: letters beyond ASCII, with none of the separators or signs above, so that a
// category stays one word.
const std::vector<std::string> letters = {"\u00e9", "\u00fc", "\u00c4", "\u00df", "\u03a3",
                                          "\u03c3", "\u03c2", "\u65e5", "\u0416"};
// The 52 letters must come before the digits, because word draws from the first 52 characters to
// get letters only.
const std::string plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Takes off spaces and tabs but leaves line breaks. For " ab " the first kept character is at 1
// and the last at 2, so 2 - 1 + 1 = 2 characters remain. Text of nothing but blanks gives an empty
// string.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Makes tasks from a seed. All draws come from one generator, so adding, removing or moving a draw
// changes each value after it, and a seed from an old failure then no longer shows the same tasks.
class RandomTasks {
public:
    explicit RandomTasks(unsigned seed) : random_(seed) {}

    // The result is already in the form that the format can hold, so the tests can compare it
    // directly with what they read. What a format would change by its nature is changed here
    // first.
    ExchangedTask next(ExchangeFormat format) {
        ExchangedTask exchanged;
        tracker::Task& task = exchanged.task;
        task.text = "t" + text(below(tracker::max_text_length - 16));
        if (below(3) == 0) {
            // Words that todo.txt would take for its tags.
            const std::array<const char*, 7> tails = {
                " +x", " due:2026-01-01", " pri:B", " uid:u", " note:", " +", " due:"};
            task.text += tails[below(tails.size())];
        }
        // From 1 to 9, as below(9) gives 0 to 8.
        task.priority = 1 + static_cast<int>(below(9));
        task.category = below(4) == 0 ? "" : word(1 + below(tracker::max_category_length));
        if (below(3) != 0) {
            // A day within about a hundred years of the first date; a third of the tasks have no
            // due date.
            task.due = tracker::add_days(tracker::first_date, static_cast<int>(below(36500)));
        }
        if (below(3) == 0) {
            task.done = tracker::add_days(tracker::first_date, static_cast<int>(below(36500)));
        }
        // Between 1,700,000,000 and just under 1,800,000,000 seconds.
        task.created = 1'700'000'000 + static_cast<std::int64_t>(below(100'000'000));
        exchanged.uid = below(5) == 0 ? "" : "uid-" + std::to_string(random_()) + "@example.org";
        if (format == ExchangeFormat::taskwarrior) {
            // Taskwarrior's identities are UUIDs; its notes are dated lines.
            exchanged.uid =
                tracker::made_uuid(static_cast<tracker::TaskId>(random_()), task.created);
        } else if (below(2) == 0) {
            // One to four lines with a break between them but none after the last. A line may be
            // empty, when below(60) gives a width of 0.
            const std::size_t lines = 1 + below(4);
            for (std::size_t line = 0; line < lines; ++line) {
                exchanged.notes += (line > 0 ? "\n" : "") + text(below(60));
            }
        }
        if (format == ExchangeFormat::icalendar) {
            // libical reads a value without the white space at either end.
            task.text = trimmed(task.text);
            exchanged.notes = trimmed(exchanged.notes);
            if (task.text.empty()) {
                task.text = "x";
            }
        }
        return exchanged;
    }

private:
    // A number from 0 to bound - 1. The bound must be at least 1: with 0 the subtraction would
    // wrap round to the largest size.
    std::size_t below(std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
    }

    // One in three is an awkward one. It may be several code points, such as the joined emoji with
    // three, so this returns a string and not a char.
    std::string character() {
        return below(3) == 0 ? awkward[below(awkward.size())]
                             : std::string(1, plain[below(plain.size())]);
    }

    // Text of up to `width` columns and characters, in NFC as the program
    // holds it.
    std::string text(std::size_t width) {
        // The next character is tried before it is added, and the first that does not fit ends the
        // text. Both limits are needed: 日 is one character but two columns wide, while joined
        // signs have more code points than their width shows. The count is taken in NFC, where e
        // and its accent are one.
        std::string result;
        for (std::string next = character();
             tracker::text_width(result + next) <= width &&
             tracker::code_point_count(tracker::in_nfc(result + next)) <= width;
             next = character()) {
            result += next;
        }
        return tracker::in_nfc(result);
    }

    // A category is one word of letters.
    std::string word(std::size_t width) {
        std::string result;
        for (;;) {
            // The 52 leaves the digits of plain out.
            const std::string next =
                below(3) == 0 ? letters[below(letters.size())] : std::string(1, plain[below(52)]);
            if (tracker::text_width(result + next) > width ||
                tracker::code_point_count(result + next) > width) {
                // The first letter may already be too wide, as 日 is for a width of 1. The k then
                // stands in, so that the category is not empty by accident.
                return result.empty() ? "k" : result;
            }
            result += next;
        }
    }

    std::mt19937 random_;
};

class RoundTrip : public testing::TestWithParam<ExchangeFormat> {};

TEST_P(RoundTrip, RandomTasksReadBackAsWritten) {
    const ExchangeFormat format = GetParam();
    // Forty seeds with 25 tasks each make 1000 tasks for each format. All 25 go into one file, so
    // a task that spills into its neighbour is noticed too.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        RandomTasks random(seed);
        std::vector<ExchangedTask> tasks;
        for (int count = 0; count < 25; ++count) {
            tasks.push_back(random.next(format));
        }
        std::vector<tracker::OutgoingTask> outgoing;
        for (const auto& task : tasks) {
            outgoing.push_back({task.task, task.notes, task.uid, 0, "", ""});
        }
        const std::string file = tracker_test::write_string(format, outgoing, 1'772'000'000);
        const tracker::ReadTasks read = tracker_test::read_string(format, file);
        // The checks go from the whole file to its parts: a broken file, then skipped tasks, then
        // the number of tasks, and only then the fields by index. The reasons in the messages are
        // looked at only when a check fails.
        ASSERT_FALSE(read.broken) << read.broken->line << ": " << read.broken->reason << "\n"
                                  << file;
        ASSERT_TRUE(read.skipped.empty()) << read.skipped.front().reason;
        ASSERT_EQ(read.tasks.size(), tasks.size()) << file;
        for (std::size_t index = 0; index < tasks.size(); ++index) {
            const auto& in = tasks[index];
            const auto& out = read.tasks[index].incoming;
            // Names the seed and the position, which is enough to make the failing task again.
            SCOPED_TRACE("seed " + std::to_string(seed) + ", task " + std::to_string(index));
            EXPECT_EQ(out.text, in.task.text);
            // A done todo.txt line of the middle priority has no place to say it.
            EXPECT_EQ(out.priority.value_or(tracker::default_priority), in.task.priority);
            EXPECT_EQ(out.category.value_or(""), in.task.category);
            // An optional within an optional: a field the file does not give and a date given as
            // none both count here as no date.
            EXPECT_EQ(out.due.value_or(std::nullopt), in.task.due);
            EXPECT_EQ(out.done.value_or(std::nullopt), in.task.done);
            EXPECT_EQ(out.notes.value_or(""), in.notes);
            EXPECT_EQ(out.uid, in.uid);
        }
    }
}

// A line break inside a quoted field reads as one "\n" however many carriage
// returns come before it, so the field written out again reads as itself.
TEST(CsvLineBreaks, ReadAsOneBreakAndRoundTrip) {
    // The carriage return in a\rb has no line feed after it, so it is part of the value and must
    // stay. In "two\r\r\nbreaks" both carriage returns and the line feed become one \n. The second
    // row has such a break at the very end of its fields, where it must not be trimmed away.
    const std::string file =
        "uid,text,notes\r\n"
        "a\rb,one,\"two\r\r\nbreaks\nhere\"\r\n"
        "\"c\r\r\n\",x,\"end\r\r\n\"\r\n";
    const tracker::ReadTasks read = tracker_test::read_string(ExchangeFormat::csv, file);
    ASSERT_FALSE(read.broken) << read.broken->reason;
    ASSERT_TRUE(read.skipped.empty()) << read.skipped.front().reason;
    ASSERT_EQ(read.tasks.size(), 2u);
    const auto& first = read.tasks[0].incoming;
    const auto& second = read.tasks[1].incoming;
    EXPECT_EQ(first.uid, "a\rb");
    EXPECT_EQ(first.notes, "two\nbreaks\nhere");
    EXPECT_EQ(second.uid, "c\n");
    EXPECT_EQ(second.notes, "end\n");

    std::vector<tracker::OutgoingTask> outgoing;
    for (const auto& task : read.tasks) {
        tracker::Task written;
        written.text = task.incoming.text.value_or("");
        // The file has no priority column, so the task to be written gets the default.
        written.priority = tracker::default_priority;
        outgoing.push_back({written, *task.incoming.notes, task.incoming.uid, 0, "", ""});
    }
    const tracker::ReadTasks again = tracker_test::read_string(
        ExchangeFormat::csv,
        tracker_test::write_string(ExchangeFormat::csv, outgoing, 1'772'000'000));
    ASSERT_TRUE(again.skipped.empty()) << again.skipped.front().reason;
    ASSERT_EQ(again.tasks.size(), 2u);
    // The second reading is compared with the first, not with the bytes of the file: once breaks
    // are reduced to \n, another round must change nothing.
    for (std::size_t index = 0; index < 2; ++index) {
        EXPECT_EQ(again.tasks[index].incoming.uid, read.tasks[index].incoming.uid);
        EXPECT_EQ(again.tasks[index].incoming.text, read.tasks[index].incoming.text);
        EXPECT_EQ(again.tasks[index].incoming.notes, read.tasks[index].incoming.notes);
    }
}

// A new task's VTODO is written as text, not through libical: it must read
// back as the one libical writes, with every line folded within 75 octets.
TEST(NewVtodo, WrittenDirectlyReadsAsLibicalWritesIt) {
    // Both writers give a VTODO alone. It is wrapped in a calendar because the search for a VTODO
    // looks among the children of the parsed root. The root owns the VTODO, so the fields are read
    // before the root is freed, and the VTODO is not freed by itself.
    const auto read_back = [](const std::string& vtodo) {
        const std::string calendar = "BEGIN:VCALENDAR\r\n" + vtodo + "END:VCALENDAR\r\n";
        icalcomponent* root = icalparser_parse_string(calendar.c_str());
        icalcomponent* todo = icalcomponent_get_first_component(root, ICAL_VTODO_COMPONENT);
        tracker::IncomingTask incoming;
        const tracker::TimeZones zones;
        EXPECT_EQ(tracker::read_vtodo_fields(todo, zones, incoming), std::nullopt) << vtodo;
        icalcomponent_free(root);
        return incoming;
    };
    const std::int64_t now = 1'772'000'000;
    RandomTasks random(7);
    for (int count = 0; count < 200; ++count) {
        auto exchanged = random.next(ExchangeFormat::icalendar);
        // The changed time equals the created time for the first task and then moves away from it,
        // so that mixing up the two shows.
        exchanged.task.changed = exchanged.task.created + count;
        const tracker::OutgoingTask task{exchanged.task,
                                         exchanged.notes,
                                         exchanged.uid,
                                         static_cast<std::int64_t>(count),
                                         "",
                                         ""};
        std::string direct;
        tracker::append_new_vtodo(direct, task, tracker::ical_utc_time(now));
        icalcomponent* todo = icalcomponent_new_vtodo();
        const tracker::TimeZones zones;
        tracker::write_vtodo_fields(todo, task, now, zones);
        // The form ending in _r returns memory that the caller must free, so the text is copied
        // before it is.
        char* text = icalcomponent_as_ical_string_r(todo);
        const std::string through_libical = text;
        std::free(text);
        icalcomponent_free(todo);

        SCOPED_TRACE(direct);
        // The two texts may differ in folding or in the order of properties; what counts is that
        // the same reader finds the same fields in both.
        const auto ours = read_back(direct);
        const auto theirs = read_back(through_libical);
        EXPECT_EQ(ours.uid, theirs.uid);
        EXPECT_EQ(ours.text, theirs.text);
        EXPECT_EQ(ours.priority, theirs.priority);
        EXPECT_EQ(ours.category, theirs.category);
        EXPECT_EQ(ours.due, theirs.due);
        EXPECT_EQ(ours.done, theirs.done);
        EXPECT_EQ(ours.notes, theirs.notes);
        EXPECT_EQ(ours.sequence, theirs.sequence);
        EXPECT_EQ(ours.changed, theirs.changed);
        EXPECT_EQ(ours.created, theirs.created);
        for (std::size_t start = 0; start < direct.size();) {
            const std::size_t end = direct.find("\r\n", start);
            // This also requires a break after the last line. It must stop the test, because with
            // no break found the step to end + 2 would wrap round to the start and the loop would
            // not end.
            ASSERT_NE(end, std::string::npos);
            // The 75 octets do not include the line break.
            EXPECT_LE(end - start, 75u);
            // Each folded piece must be valid UTF-8 by itself, which fails if a fold falls between
            // the bytes of one character, such as the two of é.
            EXPECT_TRUE(tracker::is_utf8(direct.substr(start, end - start)));
            start = end + 2;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         testing::Values(ExchangeFormat::csv, ExchangeFormat::icalendar,
                                         ExchangeFormat::todo_txt, ExchangeFormat::taskwarrior),
                         [](const testing::TestParamInfo<ExchangeFormat>& format) {
                             // As in the other test file, the names are letters only, since
                             // googletest does not take a dot or a space in them.
                             switch (format.param) {
                                 case ExchangeFormat::csv:
                                     return std::string("Csv");
                                 case ExchangeFormat::icalendar:
                                     return std::string("ICalendar");
                                 case ExchangeFormat::todo_txt:
                                     return std::string("TodoTxt");
                                 case ExchangeFormat::taskwarrior:
                                     return std::string("Taskwarrior");
                             }
                             return std::string();
                         });

}  // namespace
