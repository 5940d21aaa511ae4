// A sync that cannot be done says why and changes nothing here: a wrong
// password, a server gone, failing or silent, a certificate from an unknown
// authority; a server changed meanwhile (412) is merged with, not overwritten.

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/tracker/sync/sync_fixture.h"
#include "tracker/sync/http_client.h"

namespace {

using test_support::CalendarServer;
using test_support::ChildProcess;
using test_support::ServerKind;
using test_support::SyncedFile;

// The message of the SyncError the sync throws; "" when it does not.
std::string failure_of(const SyncedFile& file) {
    try {
        file.sync();
    } catch (const tracker::SyncError& error) {
        return error.what();
    }
    return "";
}

// A stub server on a free port, answering before the constructor returns.
struct StubServer {
    // Declared before process, so the port is already chosen when the command line is built from
    // it.
    int port = test_support::free_port();
    ChildProcess process;

    StubServer(const std::string& mode, const std::string& log, const std::string& upstream = "")
        : process({"/usr/bin/python3", STUB_SERVER, std::to_string(port), mode, upstream}, log) {
        // The wait also ends when the script exits early; no connection would come then, and the
        // loop would not end.
        while (!test_support::accepts_connections(port) && process.running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};

class SyncFailures : public ::testing::Test {
protected:
    // Outlives the servers and task files of the tests, which are locals of the test bodies and
    // are destroyed before the fixture's members.
    test_support::TemporaryDirectory folder;
};

TEST_F(SyncFailures, AWrongPasswordIsRefusedUnshownAndTheRightOneFromACommandOrNetrcWorks) {
    // The four strings are user, password, certificate and key; the last two are filled in by the
    // TLS test alone.
    CalendarServer server{ServerKind::radicale, folder / "server", {"alice", "s3cret", "", ""}};
    SyncedFile a{folder / "a.tsk",
                 server.collection_url(),
                 {{"user", "alice"}, {"password-command", "echo not-the-password"}}};
    a.add("Kept through every failure");
    const std::string refused = failure_of(a);
    EXPECT_NE(refused.find("refused the user name or password (401)"), std::string::npos)
        << refused;
    EXPECT_EQ(refused.find("not-the-password"), std::string::npos);
    EXPECT_EQ(a.summary().size(), 1u);

    // The shell gets the \n inside single quotes and printf turns it into a line end, so the
    // command prints the password and a newline. The login works only if that newline is not taken
    // as part of the password. The task kept through the refused sync is the 1 sent.
    tracker::change_sync_settings(a.path(), {{"password-command", "printf 's3cret\\n'"}});
    EXPECT_EQ(a.sync().sent, 1);

    // ~/.netrc: refused while others can read it.
    const std::string home = folder / "home";
    std::filesystem::create_directories(home);
    // setenv may overwrite or free what getenv returned, so the value is copied before HOME
    // changes.
    const char* old_home = std::getenv("HOME");
    const std::string saved_home = old_home != nullptr ? old_home : "";
    ::setenv("HOME", home.c_str(), 1);
    test_support::write_file(home + "/.netrc", "machine 127.0.0.1 login alice password s3cret\n");
    ::chmod((home + "/.netrc").c_str(), 0644);
    tracker::change_sync_settings(a.path(), {{"netrc", ""}});
    const std::string readable = failure_of(a);
    ::chmod((home + "/.netrc").c_str(), 0600);
    // The same file, now readable by its owner alone, is accepted. The task went up in an earlier
    // sync, so this one has nothing to send and shows just that the login works.
    const std::string idle = failure_of(a);
    ::setenv("HOME", saved_home.c_str(), 1);
    EXPECT_NE(readable.find("can be read by other users"), std::string::npos) << readable;
    EXPECT_EQ(idle, "");
}

TEST_F(SyncFailures, AServerGoneFailingOrSilentStopsTheSyncAndChangesNothingHere) {
    CalendarServer server{ServerKind::radicale, folder / "server"};
    SyncedFile a{folder / "a.tsk", server.collection_url()};
    a.add("Synced");
    a.sync();
    a.add("Not yet synced");
    // Taken with one task synced and one not, so the comparison at the end covers both kinds
    // across the three failures.
    const auto before = a.summary();

    server.stop();
    const std::string gone = failure_of(a);
    EXPECT_NE(gone.find("cannot connect to http://127.0.0.1:"), std::string::npos) << gone;

    StubServer failing("500", folder / "failing.log");
    tracker::change_sync_settings(
        a.path(), {{"url", "http://127.0.0.1:" + std::to_string(failing.port) + "/tasks/"}});
    const std::string broken = failure_of(a);
    EXPECT_NE(broken.find("(500)"), std::string::npos) << broken;

    StubServer silent("stall", folder / "silent.log");
    // Replaces the 10 seconds the fixture set, so the test need not wait that long for the
    // message.
    tracker::change_sync_settings(
        a.path(),
        {{"url", "http://127.0.0.1:" + std::to_string(silent.port) + "/tasks/"}, {"timeout", "1"}});
    const auto start = std::chrono::steady_clock::now();
    const std::string stalled = failure_of(a);
    EXPECT_NE(stalled.find("did not answer within 1 seconds"), std::string::npos) << stalled;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));

    EXPECT_EQ(a.summary(), before);
    EXPECT_NE(tracker::last_sync_result(a.path()).find("failed: "), std::string::npos);
}

TEST_F(SyncFailures, ACollectionFoundEmptyDeletesNothingHereUntilGivenAgain) {
    CalendarServer server{ServerKind::radicale, folder / "server"};
    SyncedFile a{folder / "a.tsk", server.collection_url()};
    SyncedFile b{folder / "b.tsk", server.collection_url()};
    a.add("First");
    a.add("Second");
    a.sync();
    b.sync();
    // B empties the collection in the ordinary way, so the server holds nothing while A still has
    // both tasks and its record of having synced them.
    b.remove("First");
    b.remove("Second");
    b.sync();
    // As after a server restored from a backup or replaced: no history of
    // changes to ask for, only the collection as it stands.
    a.store()->set_setting("sync.token", "");
    const std::string emptied = failure_of(a);
    EXPECT_NE(emptied.find("is empty, though 2 tasks were synced with it"), std::string::npos)
        << emptied;
    EXPECT_EQ(a.summary().size(), 2u);
    // The address is the same as before; setting it again is what lets the next sync go ahead.
    // Both tasks are then sent to the empty collection, hence 2.
    tracker::change_sync_settings(a.path(), {{"url", server.collection_url()}});
    EXPECT_EQ(a.sync().sent, 2);
}

TEST_F(SyncFailures, AnItemChangedOnTheServerMeanwhileIsFetchedMergedAndSentAgain) {
    CalendarServer server{ServerKind::radicale, folder / "server"};
    // The stub stands between A and the real server, under the same collection path. A's requests
    // go to it, while B below talks to the server directly.
    StubServer meddling("412", folder / "stub.log", server.origin());
    SyncedFile a{folder / "a.tsk",
                 "http://127.0.0.1:" + std::to_string(meddling.port) + server.collection_path()};
    a.add("Original text");
    a.sync();
    a.change("Original text", [](tracker::Task& task) { task.priority = 1; });
    const auto report = a.sync();
    EXPECT_EQ(report.merged, 1);
    EXPECT_EQ(report.conflicts, 0);
    // The other side's change to the text came in; this side's priority went out.
    EXPECT_EQ(a.find("Changed meanwhile").priority, 1);
    // Reading past the stub shows that the merged task reached the real server, not merely A's
    // file.
    SyncedFile b{folder / "b.tsk", server.collection_url()};
    b.sync();
    EXPECT_EQ(b.summary(), a.summary());
}

TEST_F(SyncFailures, TlsIsVerifiedAgainstTheNamedAuthorityOnly) {
    const std::string dir = folder.path();
    const std::string script =
        "cd " + dir +
        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2"
        " -subj '/CN=Throwaway test authority' 2>/dev/null"
        " && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr"
        " -subj '/CN=127.0.0.1' 2>/dev/null"
        " && printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n' > ext.cnf"
        " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
        " -out server.pem -days 2 -extfile ext.cnf 2>/dev/null";
    ASSERT_EQ(std::system(script.c_str()), 0);
    CalendarServer server{ServerKind::radicale,
                          folder / "server",
                          {"", "", dir + "/server.pem", dir + "/server.key"}};
    SyncedFile a{folder / "a.tsk", server.collection_url()};
    a.add("Over TLS");
    const std::string unknown = failure_of(a);
    EXPECT_NE(unknown.find("certificate could not be verified"), std::string::npos) << unknown;
    tracker::change_sync_settings(a.path(), {{"ca-file", dir + "/ca.pem"}});
    EXPECT_EQ(failure_of(a), "");
    // B has the authority from the start; the one task it receives shows that A's second sync did
    // send it.
    SyncedFile b{folder / "b.tsk", server.collection_url(), {{"ca-file", dir + "/ca.pem"}}};
    EXPECT_EQ(b.sync().received, 1);
}

}  // namespace
