// Output written to whatever a name leads to: what is there keeps its kind
// (a symlink, a second name of the file, a pipe, a device) and gets every
// byte; a new file has the mode asked for, less the umask; a failure names
// the path.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "console/files/output_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temporary_directory.h"

namespace {

using test_support::TemporaryDirectory;

// Eleven bytes: longer than the "old" it replaces in one test and shorter than the 20 bytes it
// replaces in another, so a leftover tail of the old content would fail the comparison.
constexpr std::string_view output = "the output\n";

std::string text_of(const std::string& path) {
    // The bytes are compared as a whole string, so a missing or extra byte at either end counts.
    const auto bytes = test_support::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(OutputFile, ASymlinkIsWrittenThroughAndStays) {
    TemporaryDirectory folder;
    test_support::write_file(folder / "target", "old");
    ::chmod((folder / "target").c_str(), 0640);
    // The link holds a relative name, which resolves against the link's own folder and not the
    // working directory.
    std::filesystem::create_symlink("target", folder / "link");
    // The mode passed differs from the target's 0640, so the check at the end tells a kept mode
    // from a newly applied one.
    EXPECT_EQ(console::write_output(folder / "link", output, 0600), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
    EXPECT_EQ(text_of(folder / "target"), output);
    struct stat status {};
    ASSERT_EQ(::stat((folder / "target").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(OutputFile, AFileWithTwoNamesStaysOneFile) {
    TemporaryDirectory folder;
    test_support::write_file(folder / "first", "a longer old content");
    ASSERT_EQ(::link((folder / "first").c_str(), (folder / "second").c_str()), 0);
    // Replacing the name with a new file would leave "first" with its old content and a link count
    // of 1.
    EXPECT_EQ(console::write_output(folder / "second", output, 0600), std::nullopt);
    EXPECT_EQ(text_of(folder / "first"), output);
    EXPECT_EQ(text_of(folder / "second"), output);
    EXPECT_EQ(std::filesystem::hard_link_count(folder / "first"), 2u);
}

TEST(OutputFile, APipeWithAReaderGetsEveryByte) {
    TemporaryDirectory folder;
    const std::string pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a pipe for reading waits for a writer unless O_NONBLOCK is given, and here the
    // writer comes later on this same thread. The flag is dropped afterwards so that the reads
    // below are ordinary blocking ones.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ::fcntl(reader, F_SETFL, 0);
    // The output fits the pipe's buffer: it is all there once written.
    EXPECT_EQ(console::write_output(pipe, output, 0600), std::nullopt);
    std::string got;
    char buffer[256];
    // A read returns 0 once the pipe is empty and no writer has it open, so the loop ends only if
    // write_output has closed its descriptor.
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) {
        got.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, output);
    ::close(reader);
    struct stat status {};
    ASSERT_EQ(::lstat(pipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST(OutputFile, ADeviceIsWrittenAndStaysADevice) {
    TemporaryDirectory folder;
    const std::string device = folder / "null";
    if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        GTEST_SKIP() << "no device node can be made here (needs root): " << std::strerror(errno);
    }
    EXPECT_EQ(console::write_output(device, output, 0600), std::nullopt);
    struct stat status {};
    // lstat looks at the name itself, so a regular file put in the device's place would show here.
    ASSERT_EQ(::lstat(device.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

class NewOutputMode : public testing::TestWithParam<mode_t> {};

TEST_P(NewOutputMode, IsTheModeAskedForLessTheUmask) {
    TemporaryDirectory folder;
    // The umask belongs to the whole process. It is put back before the first ASSERT, which could
    // otherwise return early and leave it changed for later tests.
    const mode_t previous = ::umask(GetParam());
    const auto private_failure = console::write_output(folder / "private", output, 0600);
    const auto shared_failure = console::write_output(folder / "shared", output, 0666);
    ::umask(previous);
    ASSERT_EQ(private_failure, std::nullopt);
    ASSERT_EQ(shared_failure, std::nullopt);
    struct stat status {};
    ASSERT_EQ(::stat((folder / "private").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u & ~GetParam());
    ASSERT_EQ(::stat((folder / "shared").c_str(), &status), 0);
    // With mask 077 the shared file gets 0666 & ~077 = 0600; with mask 0 it stays 0666.
    EXPECT_EQ(status.st_mode & 0777, 0666u & ~GetParam());
}

INSTANTIATE_TEST_SUITE_P(Masks, NewOutputMode, testing::Values(mode_t{0}, mode_t{077}));

TEST(OutputFile, AFailureNamesThePathAndLeavesTheOldFile) {
    TemporaryDirectory folder;
    test_support::write_file(folder / "old", "old content");
    std::optional<std::string> failure;
    {
        // Four bytes are too few for the eleven of the output. The inner scope ends the limit
        // before the file is read back and the next write is tried.
        const test_support::FileSizeLimit full(4);
        failure = console::write_output(folder / "old", output, 0600);
    }
    EXPECT_EQ(failure, folder / "old" + ": " + std::strerror(EFBIG));
    EXPECT_EQ(text_of(folder / "old"), "old content");
    // The parent folder does not exist, and the call is expected to report that, not to create it.
    EXPECT_EQ(console::write_output(folder / "missing/out", output, 0600),
              folder / "missing/out" + ": " + std::strerror(ENOENT));
}

}  // namespace
