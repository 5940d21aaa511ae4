#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include "console/files/posix_files.h"
#include "temporary_directory.h"

namespace {

using test_support::read_file;
using test_support::TemporaryDirectory;
using test_support::write_file;

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// Every byte value, in an order that does not repeat with any short period.
std::vector<std::uint8_t> varied_bytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    return bytes;
}

class UmaskTest : public testing::TestWithParam<mode_t> {};

TEST_P(UmaskTest, CreateMakesANewFileWithModeLessTheUmaskAndEmptiesAnOldOne) {
    TemporaryDirectory folder;
    const mode_t previous = ::umask(GetParam());
    console::PosixFiles files;
    const std::optional<console::Handle> fresh = files.create_file((folder / "new").c_str());
    write_file(folder / "old", "old contents");
    const std::optional<console::Handle> old = files.create_file((folder / "old").c_str());
    ::umask(previous);
    ASSERT_TRUE(fresh && old);
    files.close_file(*fresh);
    files.close_file(*old);

    struct stat status {};
    ASSERT_EQ(::stat((folder / "new").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~GetParam());
    EXPECT_TRUE(read_file(folder / "old").empty());
}

INSTANTIATE_TEST_SUITE_P(PosixFiles, UmaskTest, testing::Values(022, 077, 0));

TEST(PosixFiles, OpenKeepsAnExistingFileAndFailsOnAMissingOne) {
    TemporaryDirectory folder;
    console::PosixFiles files;
    write_file(folder / "kept", "kept contents");

    const std::optional<console::Handle> kept = files.open_file_rw((folder / "kept").c_str());
    ASSERT_TRUE(kept);
    files.close_file(*kept);
    EXPECT_EQ(read_file(folder / "kept"), bytes_of("kept contents"));

    EXPECT_FALSE(files.open_file_rw((folder / "missing").c_str()));
    EXPECT_FALSE(files.create_file((folder / "no/such/folder").c_str()));
    EXPECT_EQ(test_support::tree(folder.path()), std::set<std::string>{"kept"});
}

TEST(PosixFiles, WritingThroughAnOpenedFileCutsItAtTheLastByteWritten) {
    TemporaryDirectory folder;
    console::PosixFiles files;
    write_file(folder / "longer", "0123456789");

    const std::optional<console::Handle> handle = files.open_file_rw((folder / "longer").c_str());
    ASSERT_TRUE(handle);
    const std::vector<std::uint8_t> shorter = bytes_of("abc");
    files.write_bytes(*handle, shorter.data(), shorter.size());
    files.close_file(*handle);

    EXPECT_EQ(read_file(folder / "longer"), shorter);
}

void ignore_signal(int) {}

// The writer is woken by a signal now and then while the reader takes a few
// bytes at a time, so that writes come back short or interrupted.
TEST(PosixFiles, WriteDeliversEveryByteToAPipeWhoseReaderIsSlow) {
    std::array<int, 2> pipe_ends{};
    ASSERT_EQ(::pipe(pipe_ends.data()), 0);
    const auto [read_end, write_end] = pipe_ends;
    ::fcntl(write_end, F_SETPIPE_SZ, 4096);  // blocks the writer sooner; best effort

    struct sigaction wake {};
    wake.sa_handler = ignore_signal;  // no SA_RESTART: a blocked write returns early
    sigemptyset(&wake.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGUSR1, &wake, &previous), 0);

    const std::vector<std::uint8_t> sent = varied_bytes(200000);
    std::vector<std::uint8_t> received;
    const pthread_t writer = ::pthread_self();
    std::thread reader([&] {
        std::array<std::uint8_t, 7> chunk{};
        for (std::size_t reads = 0; received.size() < sent.size(); ++reads) {
            const ssize_t got = ::read(read_end, chunk.data(), 1 + reads % chunk.size());
            if (got <= 0) {
                break;
            }
            received.insert(received.end(), chunk.begin(), chunk.begin() + got);
            if (reads % 16 == 0 && received.size() < sent.size()) {
                ::pthread_kill(writer, SIGUSR1);
            }
        }
    });
    console::PosixFiles files;
    files.write_bytes(write_end, sent.data(), sent.size());
    ::close(write_end);
    reader.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    ::close(read_end);

    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);  // too long to print on failure
}

TEST(PosixFiles, WriteToAPipeWithNoReaderReturnsAndLeavesNoSignalBehind) {
    std::array<int, 2> pipe_ends{};
    ASSERT_EQ(::pipe(pipe_ends.data()), 0);
    ::close(pipe_ends[0]);
    const std::vector<std::uint8_t> bytes = varied_bytes(1000);
    // SIGPIPE's default action, whatever started the test, so that an
    // unguarded write would end the test program.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);

    console::PosixFiles files;
    files.write_bytes(pipe_ends[1], bytes.data(), bytes.size());
    ::close(pipe_ends[1]);

    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    sigset_t blocked;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    EXPECT_EQ(sigismember(&blocked, SIGPIPE), 0);
    std::signal(SIGPIPE, previous);
}

}  // namespace
