#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/files/posix_files.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temporary_directory.h"

namespace {

using test_support::FileSizeLimit;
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

// A wait that is never given up.
class Patient : public console::CancelWatch {
public:
    bool cancelled_within(int milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return false;
    }
};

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
    Patient patient;
    EXPECT_EQ(files.close_file(*fresh, patient), std::nullopt);
    EXPECT_EQ(files.close_file(*old, patient), std::nullopt);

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
    Patient patient;
    EXPECT_EQ(files.close_file(*kept, patient), std::nullopt);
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
    Patient patient;
    EXPECT_EQ(files.close_file(*handle, patient), std::nullopt);

    EXPECT_EQ(read_file(folder / "longer"), shorter);
}

// Writes `bytes` to `name` through create_file, as the write command does.
console::WriteFailure write_whole(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    console::PosixFiles files;
    const std::optional<console::Handle> handle = files.create_file(name.c_str());
    if (!handle) {
        return "not opened";
    }
    files.write_bytes(*handle, bytes.data(), bytes.size());
    Patient patient;
    return files.close_file(*handle, patient);
}

// The names in a folder, symlinks as themselves.
std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A regular target, new or old, named directly or through a symlink.
struct RegularTarget {
    const char* name;
    const char* old_contents;  // nothing: no file there
    bool through_symlink;
};

class RegularTargetTest : public testing::TestWithParam<RegularTarget> {
protected:
    void SetUp() override {
        if (GetParam().old_contents != nullptr) {
            write_file(folder / "file", GetParam().old_contents);
            ::chmod((folder / "file").c_str(), 0640);
        }
        if (GetParam().through_symlink) {
            std::filesystem::create_symlink("file", folder / "link");
        }
        before = names_in(folder.path());
    }
    std::string named() const { return folder / (GetParam().through_symlink ? "link" : "file"); }

    TemporaryDirectory folder;
    std::set<std::string> before;
};

// Every byte lands, in the file the name leads to; an old file keeps its
// permission bits and a symlink stays a symlink.
TEST_P(RegularTargetTest, AWholeWriteReplacesTheFile) {
    const std::vector<std::uint8_t> bytes = varied_bytes(50000);
    EXPECT_EQ(write_whole(named(), bytes), std::nullopt);
    EXPECT_TRUE(read_file(folder / "file") == bytes);
    auto expected = before;
    expected.insert("file");
    EXPECT_EQ(names_in(folder.path()), expected);
    EXPECT_EQ(std::filesystem::is_symlink(folder / "link"), GetParam().through_symlink);
    struct stat status {};
    ASSERT_EQ(::stat((folder / "file").c_str(), &status), 0);
    if (GetParam().old_contents != nullptr) {
        EXPECT_EQ(status.st_mode & 0777, 0640u);
    }
}

// A write that fails part way (here at 10,000 bytes) says why and leaves the
// target as it was, with nothing beside it.
TEST_P(RegularTargetTest, AFailedWriteLeavesTheTargetAsItWas) {
    const std::vector<std::uint8_t> bytes = varied_bytes(50000);
    console::WriteFailure failure;
    {
        const FileSizeLimit limit(10000);
        failure = write_whole(named(), bytes);
    }
    EXPECT_EQ(failure, std::string(std::strerror(EFBIG)));
    EXPECT_EQ(names_in(folder.path()), before);
    if (GetParam().old_contents != nullptr) {
        EXPECT_EQ(read_file(folder / "file"), bytes_of(GetParam().old_contents));
    }
}

INSTANTIATE_TEST_SUITE_P(PosixFiles, RegularTargetTest,
                         testing::Values(RegularTarget{"New", nullptr, false},
                                         RegularTarget{"Old", "old contents", false},
                                         RegularTarget{"OldThroughSymlink", "old contents", true},
                                         RegularTarget{"NewThroughSymlink", nullptr, true}),
                         [](const auto& target) { return std::string(target.param.name); });

// Where the folder takes no new file, the file is written in place.
TEST(PosixFiles, AFolderThatTakesNoNewFileIsWrittenInPlace) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not hold this user back";
    }
    TemporaryDirectory folder;
    write_file(folder / "file", "old contents");
    ::chmod(folder.path().c_str(), 0555);
    const std::vector<std::uint8_t> bytes = varied_bytes(1000);
    const console::WriteFailure failure = write_whole(folder / "file", bytes);
    ::chmod(folder.path().c_str(), 0755);
    EXPECT_EQ(failure, std::nullopt);
    EXPECT_EQ(read_file(folder / "file"), bytes);
}

// A named pipe with no reader fails at once, both ways, and takes nothing.
TEST(PosixFiles, APipeWithoutAReaderCannotBeOpened) {
    TemporaryDirectory folder;
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    console::PosixFiles files;
    EXPECT_FALSE(files.create_file((folder / "pipe").c_str()));
    EXPECT_FALSE(files.open_file_rw((folder / "pipe").c_str()));
}

void ignore_signal(int) {}

// A named pipe with its reader already there, and the writer's handle to it.
struct ReadPipe {
    TemporaryDirectory folder;
    int read_end = -1;
    ReadPipe() {
        ::mkfifo((folder / "pipe").c_str(), 0600);
        read_end = ::open((folder / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
        ::fcntl(read_end, F_SETFL, 0);
    }
    ~ReadPipe() { ::close(read_end); }
    std::string name() const { return folder / "pipe"; }
};

// The writer is woken by a signal now and then while the reader takes a few
// bytes at a time, so that writes come back short or interrupted.
TEST(PosixFiles, WriteDeliversEveryByteToAPipeWhoseReaderIsSlow) {
    ReadPipe pipe;
    ASSERT_GE(pipe.read_end, 0);
    console::PosixFiles files;
    const std::optional<console::Handle> handle = files.create_file(pipe.name().c_str());
    ASSERT_TRUE(handle);
    ::fcntl(*handle, F_SETPIPE_SZ, 4096);  // blocks the writer sooner; best effort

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
            const ssize_t got = ::read(pipe.read_end, chunk.data(), 1 + reads % chunk.size());
            if (got <= 0) {
                break;
            }
            received.insert(received.end(), chunk.begin(), chunk.begin() + got);
            if (reads % 16 == 0 && received.size() < sent.size()) {
                ::pthread_kill(writer, SIGUSR1);
            }
        }
    });
    files.write_bytes(*handle, sent.data(), sent.size());
    Patient patient;
    EXPECT_EQ(files.close_file(*handle, patient), std::nullopt);
    reader.join();
    ::sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_EQ(received.size(), sent.size());
    EXPECT_TRUE(received == sent);  // too long to print on failure
}

TEST(PosixFiles, APipeWhoseReaderWentFailsAndLeavesNoSignalBehind) {
    ReadPipe pipe;
    console::PosixFiles files;
    const std::optional<console::Handle> handle = files.create_file(pipe.name().c_str());
    ASSERT_TRUE(handle);
    ::close(pipe.read_end);
    pipe.read_end = -1;
    const std::vector<std::uint8_t> bytes = varied_bytes(1000);
    // SIGPIPE's default action, whatever started the test, so that an
    // unguarded write would end the test program.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);

    files.write_bytes(*handle, bytes.data(), bytes.size());
    Patient patient;
    EXPECT_EQ(files.close_file(*handle, patient), std::string(std::strerror(EPIPE)));

    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    sigset_t blocked;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    EXPECT_EQ(sigismember(&blocked, SIGPIPE), 0);
    std::signal(SIGPIPE, previous);
}

}  // namespace
