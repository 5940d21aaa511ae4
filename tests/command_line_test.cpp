// The programs' command lines as a user tries them first: --help, --version,
// and arguments they do not take. Each runs the built program with no
// terminal, and checks what lands on stdout and stderr and the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Runs `program` with `arguments`, stdin from /dev/null and stdout to
// `stdout_path` (a fresh file unless given).
Outcome run(const std::string& program, const std::vector<std::string>& arguments,
            const std::string& stdout_path = "") {
    const fs::path dir =
        fs::temp_directory_path() / ("command_line_test." + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string out = stdout_path.empty() ? (dir / "out").string() : stdout_path;
    const std::string err = (dir / "err").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = -1;
    const int failure =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    int status = 0;
    if (failure == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        outcome.status = WEXITSTATUS(status);
    }
    outcome.out = stdout_path.empty() ? read_file(out) : "";
    outcome.err = read_file(err);
    fs::remove_all(dir);
    return outcome;
}

const std::string viewer = VIEWER_PROGRAM_NAME;
const std::string version = PROJECT_VERSION;

struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    std::string out;  // the whole of stdout, or for --help how it begins
    std::string err;
    int status;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, AnswersOnTheRightStreamWithItsStatus) {
    const Case& c = GetParam();
    const std::string program = c.program;
    const std::string binary = program == viewer         ? VIEWER_BINARY
                               : program == "taskwright" ? TASKWRIGHT_BINARY
                                                         : DOCUMENT_BUILDER_BINARY;
    const Outcome outcome = run(binary, c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
    if (c.arguments.front() == "--help") {
        EXPECT_EQ(outcome.out.substr(0, c.out.size()), c.out);
        const std::string manual = std::string("The manual: man ").append(c.program);
        EXPECT_NE(outcome.out.find(manual + "\n"), std::string::npos) << outcome.out;
    } else {
        EXPECT_EQ(outcome.out, c.out);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, CommandLineTest,
    ::testing::Values(
        Case{"ViewerHelp",
             viewer.c_str(),
             {"--help"},
             "usage: " + viewer + " [--help | --version]\n",
             "",
             0},
        Case{"ViewerVersion", viewer.c_str(), {"--version"}, viewer + " " + version + "\n", "", 0},
        Case{"ViewerFileName",
             viewer.c_str(),
             {"notes.txt"},
             "",
             viewer + ": unexpected argument notes.txt: the document is built in (see " + viewer +
                 " --help)\n",
             2},
        Case{"ViewerUnknownOption",
             viewer.c_str(),
             {"-x"},
             "",
             viewer + ": unknown option -x (see " + viewer + " --help)\n",
             2},
        // The first argument decides: a refused one is not passed over for a later --help.
        Case{"ViewerRefusalBeforeHelp",
             viewer.c_str(),
             {"--verbose", "--help"},
             "",
             viewer + ": unknown option --verbose (see " + viewer + " --help)\n",
             2},
        Case{"BuilderVersion",
             "document-builder",
             {"--version"},
             "document-builder " + version + "\n",
             "",
             0},
        Case{"BuilderHelp", "document-builder", {"--help"}, "usage: document-builder [", "", 0},
        Case{"TaskwrightHelp", "taskwright", {"--help"}, "Usage: taskwright [FILE]  ", "", 0},
        Case{"TaskwrightVersion",
             "taskwright",
             {"--version"},
             "taskwright 2.0 (tallowbrook " + version + ")\n",
             "",
             0},
        Case{"TaskwrightUnknownOption",
             "taskwright",
             {"-x"},
             "",
             "taskwright: unknown option '-x'\nTry 'taskwright --help'.\n",
             2},
        Case{"TaskwrightTwoFiles",
             "taskwright",
             {"home.tsk", "office.tsk"},
             "",
             "taskwright: one task file at most\nTry 'taskwright --help'.\n",
             2}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// The help a program cannot write is not reported as shown.
TEST(CommandLineWriteError, HelpOnAFullDeviceFailsWithAMessage) {
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    const std::pair<const char*, std::string> programs[] = {{VIEWER_BINARY, viewer},
                                                            {TASKWRIGHT_BINARY, "taskwright"}};
    for (const auto& [binary, name] : programs) {
        const Outcome outcome = run(binary, {"--help"}, "/dev/full");
        EXPECT_EQ(outcome.status, 1) << name;
        EXPECT_EQ(outcome.err.rfind(name + ": cannot write to standard output: ", 0), 0u)
            << outcome.err;
    }
}

// The words of a synopsis, brackets and bars left out and in lower case, so
// that the manual's roff and the help's plain text compare word for word.
std::vector<std::string> synopsis_words(std::string text) {
    for (char& c : text) {
        if (c == '[' || c == ']' || c == '|') {
            c = ' ';
        }
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::istringstream words(text);
    std::vector<std::string> result;
    for (std::string word; words >> word;) {
        result.push_back(word);
    }
    return result;
}

// Each way of calling the program in the manual's SYNOPSIS (entries end at
// ".br"), with roff's fonts, hyphens and quotes undone.
std::vector<std::vector<std::string>> manual_synopsis(const std::string& page) {
    const std::size_t start = page.find(".SH SYNOPSIS\n");
    const std::size_t end = page.find(".SH ", start + 1);
    std::istringstream lines(page.substr(start, end - start));
    std::vector<std::vector<std::string>> entries(1);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        if (line == ".br") {
            entries.emplace_back();
            continue;
        }
        line = std::regex_replace(line, std::regex(R"(^\.[A-Z]+ ?)"), "");
        line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
        line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
        line = std::regex_replace(line, std::regex("\""), "");
        line = std::regex_replace(line, std::regex("@PROGRAM@"), "taskwright");
        for (auto& word : synopsis_words(line)) {
            entries.back().push_back(word);
        }
    }
    return entries;
}

// The same from --help: a usage line starts with the program's name, goes on
// over lines that start with '[', and ends where two spaces lead to its
// explanation.
std::vector<std::vector<std::string>> help_synopsis(const std::string& help) {
    std::istringstream lines(help);
    std::vector<std::vector<std::string>> entries;
    const std::regex usage_line(R"(^(Usage: | +)(taskwright .*))");
    const std::regex continued(R"(^ +(\[.*))");
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        std::string words;
        if (std::regex_match(line, match, usage_line)) {
            entries.emplace_back();
            words = match[2];
        } else if (!entries.empty() && std::regex_match(line, match, continued)) {
            words = match[1];
        } else {
            continue;
        }
        for (auto& word : synopsis_words(words.substr(0, words.find("  ")))) {
            entries.back().push_back(word);
        }
    }
    return entries;
}

// The manual's synopsis and --help name the same commands with the same
// options and arguments, in the same order.
TEST(TaskwrightManual, SynopsisAgreesWithHelpOptionByOption) {
    const Outcome help = run(TASKWRIGHT_BINARY, {"--help"});
    ASSERT_EQ(help.status, 0);
    const auto from_help = help_synopsis(help.out);
    const auto from_manual = manual_synopsis(read_file(TASKWRIGHT_MANUAL));
    ASSERT_GE(from_help.size(), 9u) << help.out;
    EXPECT_EQ(from_manual, from_help);
}

}  // namespace
