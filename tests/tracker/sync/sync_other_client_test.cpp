// Another client (python3-caldav) writes to the collection as a phone
// would: what Taskwright does not keep of its tasks stays on the server
// through Taskwright's own changes.

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tracker/sync/sync_fixture.h"
#include "tracker/exchange/task_exchange.h"
#include "tracker/repeat/series.h"

namespace {

using test_support::CalendarServer;
using test_support::ServerKind;
using test_support::SyncedFile;

// The other client's output; fails the test when it does.
std::string other_client(const std::string& url, const std::string& arguments) {
    // The address is quoted for the shell here, while the arguments go in as they are and bring
    // their own quotes. Errors join the output, so a failure shows them.
    const std::string command =
        std::string("/usr/bin/python3 ") + OTHER_CLIENT + " '" + url + "' " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    std::size_t count = 0;
    // Reads until the child closes its end; closing the pipe earlier would cut the output short
    // and could make the child fail.
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, count);
    }
    EXPECT_EQ(::pclose(pipe), 0) << command << "\n" << output;
    return output;
}

// The members are built in this order, as the server needs the folder and the task file needs the
// server's address, and they are destroyed in reverse.
class OtherClient : public ::testing::TestWithParam<ServerKind> {
protected:
    test_support::TemporaryDirectory folder;
    CalendarServer server{GetParam(), folder / "server"};
    SyncedFile a{folder / "a.tsk", server.collection_url()};
};

TEST_P(OtherClient, ItsAlarmsRepeatRulesAndOwnPropertiesSurviveTaskwrightsChanges) {
    a.add("Pay the rent");
    a.sync();
    const std::string url = server.collection_url();
    other_client(url, "add phone-task-1 'Buy stamps'");
    other_client(url, "edit 'Pay the rent' 'Pay the rent today'");

    // Two are received: the task the other client added and the one whose text it edited.
    const auto receiving = a.sync();
    EXPECT_EQ(receiving.received, 2);
    const auto stamps = a.find("Buy stamps");
    EXPECT_EQ(stamps.priority, 3);
    EXPECT_EQ(stamps.category, "ERRANDS");
    // Called for its check that exactly one task has the new text.
    a.find("Pay the rent today");

    a.change("Buy stamps", [](tracker::Task& task) { task.priority = 1; });
    a.change("Pay the rent today", [](tracker::Task& task) {
        task.category = "HOME";
        task.done = tracker::Date{2026, 12, 17};
    });
    EXPECT_EQ(a.sync().sent, 2);

    const std::string phone = other_client(url, "show 'Buy stamps'");
    // PRIORITY:1 is the change made here. The rest came from the other client and has to be there
    // still, the repeat rule, the alarm and its own property among it.
    for (const char* kept : {"RRULE:FREQ=WEEKLY;BYDAY=MO", "X-PHONE-COLOR:#ff8800", "BEGIN:VALARM",
                             "TRIGGER:-PT15M", "CATEGORIES:ERRANDS", "PHONE", "PRIORITY:1"}) {
        EXPECT_NE(phone.find(kept), std::string::npos) << kept << " missing from\n" << phone;
    }
    const std::string rent = other_client(url, "show 'Pay the rent today'");
    // A finish is held as a day and goes out as noon UTC of that day: 17 December 2026 becomes
    // 20261217T120000Z.
    for (const char* kept : {"X-PHONE-COLOR:#00aa00", "BEGIN:VALARM", "TRIGGER:-PT1H",
                             "CATEGORIES:HOME", "STATUS:COMPLETED", "COMPLETED:20261217T120000Z"}) {
        EXPECT_NE(rent.find(kept), std::string::npos) << kept << " missing from\n" << rent;
    }
}

// The value of the first property `name` in each VTODO of the items.
std::vector<std::string> each_vtodos(const std::string& items, const std::string& name) {
    std::vector<std::string> values;
    for (auto at = items.find("BEGIN:VTODO"); at != std::string::npos;
         at = items.find("BEGIN:VTODO", at + 1)) {
        const auto end = items.find("END:VTODO", at);
        // The line break before the name ties the match to the start of a line, so the same
        // letters inside another value do not count. A match past this task's end belongs to a
        // later task and leaves the value empty.
        const auto line = items.find("\n" + name, at);
        std::string value;
        if (line != std::string::npos && line < end) {
            const auto start = line + 1 + name.size();
            value = items.substr(start, items.find_first_of("\r\n", start) - start);
        }
        // A task without the property adds an empty string, so the lists read for different names
        // line up by index.
        values.push_back(value);
    }
    return values;
}

TEST_P(OtherClient, AFinishedOccurrenceNamesItsSeriesAsTheICalendarExportDoes) {
    auto store = a.store();
    tracker::Task weekly;
    weekly.text = "Weekly report";
    weekly.due = tracker::Date{2027, 1, 8};
    weekly.repeat = "FREQ=WEEKLY;BYDAY=FR";
    weekly = store->add(weekly);
    // Finished before the series was ever sent, and again after.
    for (const tracker::Date done : {tracker::Date{2027, 1, 8}, tracker::Date{2027, 1, 15}}) {
        // Read anew in each round, since the completion before it moved the series on to its next
        // due date.
        const tracker::Task here = *store->task(weekly.id);
        const auto completion = tracker::complete_occurrence(here, done);
        ASSERT_TRUE(completion.occurrence);
        ASSERT_EQ(store->complete_occurrence(here, completion.series, *completion.occurrence),
                  tracker::ChangeOutcome::stored);
        a.sync();
    }
    const std::string items = other_client(server.collection_url(), "show 'Weekly report'");
    const auto uids = each_vtodos(items, "UID:");
    const auto rules = each_vtodos(items, "RRULE:");
    const auto related = each_vtodos(items, "RELATED-TO;RELTYPE=SIBLING:");
    // The open series and its two finished occurrences.
    ASSERT_EQ(uids.size(), 3u) << items;
    std::string series_uid;
    for (std::size_t i = 0; i < uids.size(); ++i) {
        if (!rules[i].empty()) {
            series_uid = uids[i];
        }
    }
    // Stops here, because the series itself names no sibling and an empty uid would match its
    // empty entry in the count below.
    ASSERT_FALSE(series_uid.empty()) << items;
    EXPECT_EQ(std::count(related.begin(), related.end(), series_uid), 2) << items;

    // The same line as the task file's iCalendar export writes.
    std::ostringstream file;
    tracker::export_tasks(*store, tracker::ExchangeFormat::icalendar, file, 0);
    EXPECT_NE(file.str().find("RELATED-TO;RELTYPE=SIBLING:" + series_uid), std::string::npos)
        << file.str();

    // The other file links them to its own copy of the series.
    SyncedFile b{folder / "b.tsk", server.collection_url()};
    b.sync();
    int linked = 0;
    // The link is followed inside B's own file: the task's series must be a task there, and one
    // that repeats. A series of 0 means none.
    for (const tracker::Task& task : b.store()->all_tasks()) {
        linked += task.series != 0 && b.store()->task(task.series)->repeats();
    }
    EXPECT_EQ(linked, 2);
}

// Runs the tests once for each server, with the server's name in the test's name.
INSTANTIATE_TEST_SUITE_P(BothServers, OtherClient,
                         ::testing::Values(ServerKind::radicale, ServerKind::xandikos),
                         [](const auto& server_kind) {
                             return test_support::name_of(server_kind.param);
                         });

}  // namespace
