// Typed file names: the home folder's short forms and completion from the disk.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/files/file_names.h"
#include "tests/support/temporary_directory.h"

namespace {

using test_support::TemporaryDirectory;

// `typed` has to begin with "HOME/", because the test also drops those five characters to build
// the "~/" form.
struct NameCase {
    const char* typed;
    const char* completed;  // "HOME" stands for the test's home folder
};

// A home folder holding tasks.tsk, tasks.txt, todo/ and .hidden.
class FileNames : public testing::TestWithParam<NameCase> {
protected:
    void SetUp() override {
        const char* was = std::getenv("HOME");
        // Copied into a string before setenv runs, as the memory getenv points to may change with
        // the variable.
        saved_home_ = was != nullptr ? was : "";
        setenv("HOME", home_.path().c_str(), 1);
        for (const char* name : {"tasks.tsk", "tasks.txt", ".hidden"}) {
            test_support::write_file(home_ / name, "x");
        }
        std::filesystem::create_directory(home_ / "todo");
    }
    // The environment belongs to the whole process, so the next test would otherwise inherit a
    // folder made for this one.
    void TearDown() override { setenv("HOME", saved_home_.c_str(), 1); }

    // Replaces the word only at the start: "HOME/ta" becomes the temporary folder's path followed
    // by "/ta".
    std::string with_home(std::string text) const {
        if (text.starts_with("HOME")) {
            text.replace(0, 4, home_.path());
        }
        return text;
    }

    TemporaryDirectory home_;
    std::string saved_home_;
};

// Checks each name twice. "HOME/ta" is first completed under its full path, then as "~/ta", which
// must keep its "~/" and reach the same full name once expanded.
TEST_P(FileNames, CompleteAsFarAsTheFilesAgree) {
    const NameCase& c = GetParam();
    EXPECT_EQ(console::completed_file_name(with_home(c.typed)), with_home(c.completed));
    // The short forms of the home folder are kept as typed and expand alike.
    const std::string typed = std::string("~/") + (c.typed + 5);
    {
        const std::string completed = console::completed_file_name(typed);
        EXPECT_EQ(console::expanded_file_name(completed), with_home(c.completed));
        EXPECT_TRUE(completed.starts_with("~/")) << completed;
    }
}

INSTANTIATE_TEST_SUITE_P(Names, FileNames,
                         testing::Values(NameCase{"HOME/ta", "HOME/tasks.t"},
                                         NameCase{"HOME/tasks.ts", "HOME/tasks.tsk"},
                                         NameCase{"HOME/to", "HOME/todo/"},
                                         NameCase{"HOME/zz", "HOME/zz"},
                                         NameCase{"HOME/.h", "HOME/.hidden"}));

// A short form counts only when a slash or the end of the name follows it, so "~pat" and
// "$HOMEWORK" stay as typed.
TEST(FileNameExpansion, HomeOnlyAtTheStartAndAsAWholeWord) {
    const char* was = std::getenv("HOME");
    const std::string saved = was != nullptr ? was : "";
    setenv("HOME", "/home/pat", 1);
    EXPECT_EQ(console::expanded_file_name("~/a.tsk"), "/home/pat/a.tsk");
    EXPECT_EQ(console::expanded_file_name("$HOME/a.tsk"), "/home/pat/a.tsk");
    EXPECT_EQ(console::expanded_file_name("${HOME}/a.tsk"), "/home/pat/a.tsk");
    EXPECT_EQ(console::expanded_file_name("~"), "/home/pat");
    EXPECT_EQ(console::expanded_file_name("~pat/a.tsk"), "~pat/a.tsk");
    EXPECT_EQ(console::expanded_file_name("$HOMEWORK/a"), "$HOMEWORK/a");
    EXPECT_EQ(console::expanded_file_name("a/~/b"), "a/~/b");
    setenv("HOME", saved.c_str(), 1);
}

}  // namespace
