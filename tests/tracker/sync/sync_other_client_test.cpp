// Another client (python3-caldav) writes to the collection as a phone
// would: what Taskwright does not keep of its tasks stays on the server
// through Taskwright's own changes.

#include <cstdio>

#include <gtest/gtest.h>

#include "tests/tracker/sync/sync_fixture.h"

namespace {

using test_support::CalendarServer;
using test_support::ServerKind;
using test_support::SyncedFile;

// The other client's output; fails the test when it does.
std::string other_client(const std::string& url, const std::string& arguments) {
    const std::string command =
        std::string("/usr/bin/python3 ") + OTHER_CLIENT + " '" + url + "' " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, count);
    }
    EXPECT_EQ(::pclose(pipe), 0) << command << "\n" << output;
    return output;
}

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

    const auto receiving = a.sync();
    EXPECT_EQ(receiving.received, 2);
    const auto stamps = a.find("Buy stamps");
    EXPECT_EQ(stamps.priority, 3);
    EXPECT_EQ(stamps.category, "ERRANDS");
    a.find("Pay the rent today");

    a.change("Buy stamps", [](tracker::Task& task) { task.priority = 1; });
    a.change("Pay the rent today", [](tracker::Task& task) {
        task.category = "HOME";
        task.done = tracker::Date{2026, 12, 17};
    });
    EXPECT_EQ(a.sync().sent, 2);

    const std::string phone = other_client(url, "show 'Buy stamps'");
    for (const char* kept : {"RRULE:FREQ=WEEKLY;BYDAY=MO", "X-PHONE-COLOR:#ff8800", "BEGIN:VALARM",
                             "TRIGGER:-PT15M", "CATEGORIES:ERRANDS", "PHONE", "PRIORITY:1"}) {
        EXPECT_NE(phone.find(kept), std::string::npos) << kept << " missing from\n" << phone;
    }
    const std::string rent = other_client(url, "show 'Pay the rent today'");
    for (const char* kept : {"X-PHONE-COLOR:#00aa00", "BEGIN:VALARM", "TRIGGER:-PT1H",
                             "CATEGORIES:HOME", "STATUS:COMPLETED", "COMPLETED:20261217T120000Z"}) {
        EXPECT_NE(rent.find(kept), std::string::npos) << kept << " missing from\n" << rent;
    }
}

INSTANTIATE_TEST_SUITE_P(BothServers, OtherClient,
                         ::testing::Values(ServerKind::radicale, ServerKind::xandikos),
                         [](const auto& server_kind) {
                             return test_support::name_of(server_kind.param);
                         });

}  // namespace
