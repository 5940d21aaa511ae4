// The merge of a task changed on both sides, field by field against the
// version both started from, as a table of cases.

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "tracker/sync/sync_merge.h"
#include "tracker/sync/task_component.h"

namespace {

using tracker::Date;
using tracker::MergeSide;
using tracker::TaskwrightFields;

// The fields not given keep their defaults, so two results differ only in text, priority and
// notes.
TaskwrightFields fields(std::string text, int priority, std::string notes = "") {
    TaskwrightFields result;
    result.text = std::move(text);
    result.priority = priority;
    result.notes = std::move(notes);
    return result;
}

// One row of the table: the common version, or none, the two sides with their change times, and
// what the merge must give.
struct MergeCase {
    const char* name;
    std::optional<TaskwrightFields> base;
    MergeSide here;
    MergeSide server;
    TaskwrightFields expected;
    int conflicts;
};

TEST(SyncMerge, FieldsSettleByWhichSideChangedThemAndConflictsKeepTheOtherValue) {
    const Date today{2026, 12, 17};
    const auto base = fields("Call the bank", 5);
    // The number beside each side is when it was changed, and a higher one is later. It decides
    // only fields both sides changed: at 300 against 200 this file keeps its text and its priority
    // 2, and the server's two values become two lines in the notes, hence 2 conflicts. In the last
    // case the times are equal and this file's priority 3 stays. The text there is the same on
    // both sides, so even without a base it is no conflict.
    const MergeCase cases[] = {
        {"different fields both survive",
         base,
         {fields("Call the bank", 1), 100},
         {fields("Call the bank today", 5), 50},
         fields("Call the bank today", 1),
         0},
        {"the same change on both sides is no conflict",
         base,
         {fields("Call Anna", 5), 100},
         {fields("Call Anna", 5), 200},
         fields("Call Anna", 5),
         0},
        {"the server's later change wins; this file's value goes to the notes",
         base,
         {fields("Call Anna", 5), 100},
         {fields("Call Bob", 5), 200},
         fields("Call Bob", 5,
                "[2026-12-17, changed on both sides; this file had the text: Call Anna]"),
         1},
        {"this file's later change wins; the server's value goes to the notes",
         base,
         {fields("Call Anna", 2), 300},
         {fields("Call Bob", 7), 200},
         fields("Call Anna", 2,
                "[2026-12-17, changed on both sides; the server had the text: Call Bob]\n"
                "[2026-12-17, changed on both sides; the server had priority 7]"),
         2},
        {"notes changed on both sides: the other notes kept whole after the winner's",
         base,
         {fields("Call the bank", 5, "mine"), 100},
         {fields("Call the bank", 5, "theirs"), 200},
         fields("Call the bank", 5,
                "theirs\n[2026-12-17, changed on both sides; this file had these notes:]\nmine"),
         1},
        {"with no base every difference is a conflict",
         std::nullopt,
         {fields("Call the bank", 3), 100},
         {fields("Call the bank", 4), 100},
         fields("Call the bank", 3,
                "[2026-12-17, changed on both sides; the server had priority 4]"),
         1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto merged = tracker::merge_task(test.base, test.here, test.server, today);
        EXPECT_EQ(merged.fields.text, test.expected.text);
        EXPECT_EQ(merged.fields.priority, test.expected.priority);
        EXPECT_EQ(merged.fields.notes, test.expected.notes);
        EXPECT_EQ(merged.conflicts, test.conflicts);
    }
}

}  // namespace

namespace {

// Puts the two values in unescaped, so callers pass text without commas, semicolons or line
// breaks, which iCalendar would read differently. Lines end in CRLF, as the format wants.
std::string item(const std::string& summary, const std::string& categories) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\n"
           "UID:u1\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:" +
           summary + "\r\nCATEGORIES:" + categories + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

}  // namespace

TEST(SyncItemText, UnicodeTextArrivesInNfcAndACategoryIsMadeValid) {
    // "Café 東京" with the accent typed as a combining mark.
    const auto read =
        tracker::read_item(item("Cafe\xCC\x81 \xE6\x9D\xB1\xE4\xBA\xAC", "b\xC3\xBCro 2"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fields.text, "Caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC");
    // The category is put in capitals, ü included, and loses the space and the digit: "büro 2"
    // becomes "BÜRO".
    EXPECT_EQ(read->fields.category, "B\xC3\x9CRO");

    // The text goes back out as it is held, byte for byte.
    const auto written = tracker::read_item(tracker::new_item(read->fields, "u2", 0, 0, 0));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->fields, read->fields);

    // Text that is not UTF-8 is no task this program can hold.
    EXPECT_FALSE(tracker::read_item(item("Caf\xE9", "")));
}

TEST(SyncItemText, LongTextIsCutByColumnsAndNotesByCharacters) {
    std::string wide;
    for (int i = 0; i < 40; ++i) {
        wide += "\xE6\x9D\xB1";  // 2 columns each
    }
    const auto read = tracker::read_item(item(wide, ""));
    ASSERT_TRUE(read);
    // Forty characters make 80 columns; 35 are kept, which is 70 columns and, at 3 bytes each, 105
    // bytes.
    EXPECT_EQ(read->fields.text, wide.substr(0, 35 * 3));

    std::string notes(tracker::max_notes_characters - 1, 'a');
    // One short of the limit plus two characters is one too many. The last é goes whole, which
    // takes off 2 bytes, so a cut counted in bytes would fail here.
    notes += "\xC3\xA9\xC3\xA9";
    EXPECT_EQ(tracker::notes_within_limit(notes), notes.substr(0, notes.size() - 2));
}

// The sync reads and writes items through the exchange's mapping: a time is
// the user's day, and a change rewrites only the fields that changed.
TEST(SyncItemText, TimesAreTheUsersDaysAndOnlyChangedFieldsAreRewritten) {
    // The zone belongs to the whole process, so it is put back at the end for the tests that
    // follow. It is copied because setenv may invalidate the pointer.
    const char* old_zone = std::getenv("TZ");
    const std::string kept_zone = old_zone != nullptr ? old_zone : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const std::string text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\n"
        "UID:u1\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Send the cards\r\n"
        "DUE:20261230T233000Z\r\nX-OTHER:kept\r\nEND:VTODO\r\n"
        "BEGIN:VTODO\r\nUID:u2\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Later\r\n"
        "END:VTODO\r\nEND:VCALENDAR\r\n";
    const auto read = tracker::read_item(text);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fields.due, (tracker::Date{2026, 12, 31}));  // 00:30 in Berlin

    auto fields = read->fields;
    // Only the priority differs from what was read, so the due time, the foreign property and the
    // second task of the same item must come through as they were.
    fields.priority = 1;
    const std::string priority_only =
        tracker::item_with(text, fields, 1'800'000'000, 1'800'000'000);
    for (const char* kept : {"DUE:20261230T233000Z", "X-OTHER:kept", "SUMMARY:Later"}) {
        EXPECT_NE(priority_only.find(kept), std::string::npos) << kept << " in\n" << priority_only;
    }
    EXPECT_NE(priority_only.find("PRIORITY:1"), std::string::npos) << priority_only;

    // The new day is a Berlin day and the old time there was 00:30, so 5 January 00:30 is written
    // as 4 January 23:30 UTC.
    fields.due = tracker::Date{2027, 1, 5};
    const std::string moved = tracker::item_with(text, fields, 1'800'000'000, 1'800'000'000);
    EXPECT_NE(moved.find("DUE:20270104T233000Z"), std::string::npos) << moved;  // its time kept
    EXPECT_EQ(tracker::read_item(moved)->fields.due, fields.due);

    // An unset TZ is not the same as an empty one, so it is removed again rather than set to an
    // empty string.
    if (old_zone != nullptr) {
        setenv("TZ", kept_zone.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}
