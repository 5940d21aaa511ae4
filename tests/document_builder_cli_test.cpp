// The document-builder command as the build runs it: its arguments, its
// messages and exit status, and the image source it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/temporary_directory.h"
#include "viewer/document/document_builder.h"
#include "viewer/document/image.h"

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

void write_file(const fs::path& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

std::string quoted(const std::string& argument) {
    std::string result = "'";
    for (const char c : argument) {
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return result + "'";
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The numbers of the array that follows `opening` in the generated source.
std::optional<std::vector<unsigned>> array_after(const std::string& source,
                                                 const std::string& opening) {
    const std::size_t start = source.find(opening);
    if (start == std::string::npos) {
        return std::nullopt;
    }
    std::vector<unsigned> values;
    std::size_t p = start + opening.size();
    while (p < source.size() && source[p] != '}') {
        if (source[p] >= '0' && source[p] <= '9') {
            std::size_t used = 0;
            values.push_back(static_cast<unsigned>(std::stoul(source.substr(p), &used)));
            p += used;
        } else {
            ++p;
        }
    }
    return values;
}

std::vector<unsigned> values_of(const std::string& bytes) {
    std::vector<unsigned> values;
    for (const char c : bytes) {
        values.push_back(static_cast<unsigned char>(c));
    }
    return values;
}

// A figure of the --stats output: the number after `label` on the line that
// holds nothing else.
std::optional<unsigned long> figure(const std::string& stats, const std::string& label) {
    for (const std::string& line : lines_of(stats)) {
        if (line.rfind(label, 0) != 0) {
            continue;
        }
        const std::size_t digits = line.find_first_not_of(' ', label.size());
        if (digits == label.size() || digits == std::string::npos ||
            line.find_first_not_of("0123456789", digits) != std::string::npos) {
            continue;
        }
        return std::stoul(line.substr(digits));
    }
    return std::nullopt;
}

class BuilderCommand : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("document_builder_cli.") + info->test_suite_name() + "." +
                           info->name() + "." + std::to_string(getpid());
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        dir_ = fs::temp_directory_path() / name;
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path file(const std::string& name) const { return dir_ / name; }

    fs::path text_file(const std::string& contents, const std::string& name = "doc.txt") {
        write_file(file(name), contents);
        return file(name);
    }

    // Runs the builder; `feed` is a shell command piped into it, `standard_output`
    // a redirection that replaces the captured standard output.
    Outcome run(const std::vector<std::string>& arguments, const std::string& feed = "",
                const std::string& standard_output = "") const {
        std::string command = feed.empty() ? "" : feed + " | ";
        command += "timeout 20 " + quoted(DOCUMENT_BUILDER_PATH);
        for (const std::string& argument : arguments) {
            command += ' ';
            command += quoted(argument);
        }
        const fs::path out = dir_ / "stdout.log";
        const fs::path err = dir_ / "stderr.log";
        command += standard_output.empty() ? " >" + quoted(out.string()) : " " + standard_output;
        command += " 2>" + quoted(err.string());
        const int status = std::system(command.c_str());
        Outcome result;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = read_file(out);
        result.err = read_file(err);
        fs::remove(out);
        fs::remove(err);
        return result;
    }

    // The files in the directory, other than the ones named.
    std::vector<std::string> other_files(const std::vector<std::string>& known) const {
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                others.push_back(name);
            }
        }
        return others;
    }

    fs::path dir_;
};

TEST_F(BuilderCommand, HelpShowsTheUsage) {
    const Outcome result = run({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out.rfind("usage: document-builder [--encoding utf-8|cp437] [--banner FILE] "
                               "[--stats] [--output FILE] TEXT\n",
                               0),
              0u)
        << result.out;
    EXPECT_EQ(result.err, "");
}

TEST_F(BuilderCommand, WrongArgumentsShowTheUsageAndFail) {
    const std::string text = text_file("a\n").string();
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--colour", text},
        {"--encoding", "latin1", text},
        {text, "--encoding"},
        {text, "--banner"},
        {text, "--output"},
        {text, text},
    };
    for (const auto& arguments : cases) {
        const Outcome result = run(arguments);
        const std::string shown = arguments.empty() ? "(none)" : arguments.front();
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_NE(result.err.find("usage: document-builder"), std::string::npos) << shown;
        EXPECT_EQ(result.out, "") << shown;
    }
    EXPECT_EQ(other_files({"doc.txt"}), std::vector<std::string>{});
}

// Each refused text: one message in the compiler's form, status 1, and no
// output file, temporary or final, left in the directory.
TEST_F(BuilderCommand, RefusedTextsSayWhereAndLeaveNoOutput) {
    struct Case {
        const char* name;
        std::string text;
        const char* position;
        const char* reason;
    };
    std::string too_large;
    for (int i = 0; i < 1000; ++i) {
        too_large += std::string(70, 'x') + "\n";  // 72,000 bytes in the image
    }
    const std::vector<Case> cases = {
        {"tab", "one\ntwo\tthree\n", ":2:4: error: ", "tab"},
        {"invalid", "ok\n\xC3(\n", ":2:1: error: ", "invalid UTF-8"},
        {"lone-cr", "a\rb\n", ":1:2: error: ", "lone carriage return"},
        {"no-form", "price \u20AC\n", ":1:7: error: ", "no code page 437 form"},
        {"empty", "", ":1:1: error: ", "empty"},
        {"large", too_large, ":911:16: error: ", "limit of 65535 bytes"},
    };
    for (const Case& c : cases) {
        const fs::path text = text_file(c.text, std::string(c.name) + ".txt");
        const fs::path output = file("image.cpp");
        const Outcome result = run({"--output", output.string(), text.string()});
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err.rfind(text.string() + c.position, 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(output)) << c.name;
        EXPECT_EQ(other_files({text.filename().string()}), std::vector<std::string>{}) << c.name;
        fs::remove(text);
    }
}

TEST_F(BuilderCommand, UnreadableTextFailsNamingIt) {
    fs::create_directory(file("folder"));
    for (const char* name : {"absent.txt", "folder"}) {
        const Outcome result = run({"--output", file("image.cpp").string(), file(name).string()});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_NE(result.err.find(file(name).string() + ": error: cannot read"), std::string::npos)
            << result.err;
        EXPECT_FALSE(fs::exists(file("image.cpp"))) << name;
    }
}

// An earlier image stays whole when a later text is refused; the build stops
// on the error either way.
TEST_F(BuilderCommand, RefusedTextLeavesAnEarlierOutputWhole) {
    const fs::path output = file("image.cpp");
    write_file(output, "earlier image\n");
    const Outcome result = run({"--output", output.string(), text_file("a\tb\n").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(output), "earlier image\n");
    EXPECT_EQ(other_files({"doc.txt", "image.cpp"}), std::vector<std::string>{});
}

// Outputs that must not be written: the text itself, however named, and
// anything that is not a regular file. Nothing in the folder changes.
TEST_F(BuilderCommand, RefusesAnOutputThatIsTheInputOrNoRegularFile) {
    struct Case {
        const char* name;
        std::string output;
        const char* reason;
    };
    const fs::path text = text_file("a\n");
    fs::create_directory(file("sub"));
    fs::create_hard_link(text, file("hard-link.txt"));
    fs::create_symlink(text, file("symlink.txt"));
    ASSERT_EQ(::mkfifo(file("pipe").c_str(), 0600), 0);
    const std::vector<Case> cases = {
        {"same name", text.string(), "it is the input"},
        {"other spelling", (dir_ / "sub" / ".." / "doc.txt").string(), "it is the input"},
        {"hard link", file("hard-link.txt").string(), "it is the input"},
        {"symlink", file("symlink.txt").string(), "it is the input"},
        {"named pipe", file("pipe").string(), "not a regular file"},
        {"folder", file("sub").string(), "not a regular file"},
    };
    const auto before = test_support::tree(dir_.string());
    for (const Case& c : cases) {
        const Outcome result = run({"--output", c.output, text.string()});
        EXPECT_EQ(result.status, 1) << c.name;
        EXPECT_EQ(result.err.rfind(c.output + ": error: ", 0), 0u) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.name << ": " << result.err;
        EXPECT_EQ(read_file(text), "a\n") << c.name;
        EXPECT_TRUE(fs::is_symlink(file("symlink.txt"))) << c.name;
        EXPECT_TRUE(fs::is_fifo(file("pipe"))) << c.name;
        EXPECT_EQ(test_support::tree(dir_.string()), before) << c.name;
    }
}

// The temporary file is the builder's own: whatever stands at names it might
// have used is left as it is, a symlink's target included.
TEST_F(BuilderCommand, LeavesNamesNearTheOutputAlone) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
    };
    const fs::path victim = text_file("the user's own\n", "victim.txt");
    const std::vector<Case> cases = {
        {"symlink", [&](const fs::path& at) { fs::create_symlink(victim, at); }},
        {"user's file", [](const fs::path& at) { write_file(at, "kept\n"); }},
        {"empty folder", [](const fs::path& at) { fs::create_directory(at); }},
    };
    const fs::path text = text_file("a\n");
    const fs::path output = file("image.cpp");
    for (const Case& c : cases) {
        const fs::path planted = file("image.cpp.tmp");
        c.plant(planted);
        const auto before = test_support::tree(dir_.string());
        const Outcome result = run({"--output", output.string(), text.string()});
        EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
        EXPECT_EQ(array_after(read_file(output), "text[] = {"), values_of("a\r\n")) << c.name;
        EXPECT_EQ(read_file(victim), "the user's own\n") << c.name;
        if (fs::is_regular_file(fs::symlink_status(planted))) {
            EXPECT_EQ(read_file(planted), "kept\n");
        }
        auto expected = before;
        expected.insert("image.cpp");
        EXPECT_EQ(test_support::tree(dir_.string()), expected) << c.name;
        fs::remove(planted);
        fs::remove(output);
    }
}

TEST_F(BuilderCommand, KeepsAnExistingOutputsPermissions) {
    const fs::path output = file("image.cpp");
    write_file(output, "earlier image\n");
    fs::permissions(output, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const Outcome result = run({"--output", output.string(), text_file("a\n").string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(fs::status(output).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A name is no code: a line break in it stays inside the comment that names
// the source.
TEST_F(BuilderCommand, TheTextsNameCannotInjectCode) {
    const fs::path text = text_file("a\n", "doc\nint injected = 1; \\");
    const fs::path output = file("image.cpp");
    const Outcome result = run({"--output", output.string(), text.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = lines_of(read_file(output));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("doc\\x0Aint injected = 1; \\x5C. Do not edit"), std::string::npos)
        << lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].find("injected"), std::string::npos) << lines[i];
    }
}

// An endless text is refused once it is longer than any that could fit,
// without waiting for its end.
TEST_F(BuilderCommand, RefusesATooLongTextWithoutReadingItAll) {
    for (const char* encoding : {"utf-8", "cp437"}) {
        const Outcome result = run({"--encoding", encoding, "/dev/stdin"}, "yes ''");
        EXPECT_EQ(result.status, 1) << encoding;
        EXPECT_EQ(result.err.rfind("/dev/stdin: error: too large: more than ", 0), 0u)
            << result.err;
        EXPECT_NE(result.err.find("at most 65535 bytes"), std::string::npos) << result.err;
    }
}

// What the builder prints is not lost without a word when standard output is
// full or closed.
TEST_F(BuilderCommand, AFailedStandardOutputFails) {
    const std::string text = text_file("a\n").string();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"--stats", text}}) {
        for (const char* redirection : {">/dev/full", ">&-"}) {
            const Outcome result = run(arguments, "", redirection);
            EXPECT_EQ(result.status, 1) << arguments[0] << " " << redirection;
            EXPECT_NE(result.err.find("error: cannot write to standard output"), std::string::npos)
                << arguments[0] << " " << redirection << ": " << result.err;
        }
    }
}

TEST_F(BuilderCommand, WritesTheImageAndWarnsOfAMissingLastLineEnd) {
    const fs::path text = text_file("a\r\nsecond\nend");
    const fs::path output = file("image.cpp");
    const Outcome result = run({"--output", output.string(), text.string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    ASSERT_EQ(lines_of(result.err).size(), 1u) << result.err;
    EXPECT_EQ(result.err.rfind(text.string() + ":3:4: warning: ", 0), 0u) << result.err;

    const std::string source = read_file(output);
    EXPECT_EQ(array_after(source, "text[] = {"), values_of("a\r\nsecond\r\nend\r\n"));
    EXPECT_EQ(array_after(source, "line_table[] = {"), (std::vector<unsigned>{0, 3, 11, 16}));
    EXPECT_EQ(array_after(source, "banner = {{"), std::vector<unsigned>(80, 0));  // no --banner
    EXPECT_EQ(other_files({"doc.txt", "image.cpp"}), std::vector<std::string>{});
}

TEST_F(BuilderCommand, Cp437EncodingTakesTheBytesAsTheyStand) {
    const std::string bytes = "\x82\xB0~70x\xF9\r\n";
    const fs::path text = text_file(bytes);
    const fs::path output = file("image.cpp");

    const Outcome as_utf8 = run({"--output", output.string(), text.string()});
    EXPECT_EQ(as_utf8.status, 1);
    EXPECT_EQ(as_utf8.err.rfind(text.string() + ":1:1: error: invalid UTF-8", 0), 0u)
        << as_utf8.err;
    EXPECT_FALSE(fs::exists(output));

    const Outcome as_cp437 =
        run({"--encoding", "cp437", "--output", output.string(), text.string()});
    EXPECT_EQ(as_cp437.status, 0) << as_cp437.err;
    EXPECT_EQ(array_after(read_file(output), "text[] = {"), values_of(bytes));
}

TEST_F(BuilderCommand, BannerOfSeventyThreeIsCentred) {
    std::string notice = "A notice for the banner row of the test document, padded out to length";
    notice.resize(73, '.');
    const fs::path banner = text_file(notice + "\n", "banner.txt");
    const fs::path output = file("image.cpp");
    const Outcome result =
        run({"--banner", banner.string(), "--output", output.string(), text_file("a\n").string()});
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<unsigned> expected(3, 0);
    for (const unsigned value : values_of(notice)) {
        expected.push_back(value);
    }
    expected.insert(expected.end(), 4, 0);
    EXPECT_EQ(array_after(read_file(output), "banner = {{"), expected);
}

TEST_F(BuilderCommand, BannerOverEightyIsRefused) {
    const fs::path banner = text_file(std::string(81, 'B') + "\n", "banner.txt");
    const fs::path output = file("image.cpp");
    const Outcome result =
        run({"--banner", banner.string(), "--output", output.string(), text_file("a\n").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind(banner.string() + ":1:81: error: ", 0), 0u) << result.err;
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(other_files({"doc.txt", "banner.txt"}), std::vector<std::string>{});
}

// The figures, worked out by hand from the text:
//   line 0  "~07"                      3 bytes, 0 cells, escape 0x07
//   line 1  "~#1Title ~70on~07 off"   21 bytes, 12 cells, marker '1', escapes 0x70 and 0x07
//   line 2  80 x                      80 bytes, 80 cells
//   line 3  "~#0"                      3 bytes, 0 cells, marker '0'
//   line 4  "é ☺ ~~"                   6 bytes, 5 cells, escaped tilde, é is 0x82
//   line 5  85 y                      85 bytes, 85 cells (the row shows 80 of them)
//   line 6  empty
// 198 bytes of lines and seven CR LF pairs: 212 bytes.
TEST_F(BuilderCommand, StatsPrintsTheFigures) {
    const fs::path text = text_file("~07\n~#1Title ~70on~07 off\n" + std::string(80, 'x') +
                                    "\n~#0\n\u00E9 \u263A ~~\n" + std::string(85, 'y') + "\n\n");
    const Outcome result = run({"--stats", text.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::vector<std::pair<std::string, unsigned long>> expected = {
        {"bytes", 212},
        {"lines", 7},
        {"line_count", 8},
        {"empty lines", 1},
        {"longest line (bytes)", 85},
        {"widest line (cells)", 85},
        {"lines of exactly 80 cells", 1},
        {"lines with markup", 4},
        {"colour escapes for 0x07", 2},
        {"colour escapes for 0x70", 1},
        {"colour escapes", 3},
        {"section markers", 2},
        {"bytes above 0x7F", 1},
    };
    for (const auto& [label, value] : expected) {
        EXPECT_EQ(figure(result.out, label), value) << label << "\n" << result.out;
    }
    int markers = 0;
    for (const std::string& line : lines_of(result.out)) {
        if (line.find("section marker '1'") != std::string::npos) {
            EXPECT_NE(line.find("line 1,"), std::string::npos) << line;
            ++markers;
        }
        if (line.find("section marker '0'") != std::string::npos) {
            EXPECT_NE(line.find("line 3,"), std::string::npos) << line;
            ++markers;
        }
    }
    EXPECT_EQ(markers, 2) << result.out;
    EXPECT_EQ(other_files({"doc.txt"}), std::vector<std::string>{});  // checks only
}

TEST_F(BuilderCommand, StatsOfARefusedTextPrintNothing) {
    const Outcome result = run({"--stats", text_file("a\tb\n").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
}

// The image the build placed in this program is the builder's image of the
// configured document and banner.
TEST(ShippedImage, IsTheBuildersImageOfTheConfiguredDocument) {
    auto built = document::build_document(read_file(VIEWER_DOCUMENT_PATH), document::Encoding::utf8,
                                          VIEWER_DOCUMENT_PATH);
    ASSERT_TRUE(std::holds_alternative<document::BuiltDocument>(built));
    const auto& expected = std::get<document::BuiltDocument>(built);
    const document::Image& image = document::shipped_image();
    ASSERT_EQ(image.document_length, expected.text.size());
    ASSERT_EQ(image.line_count, expected.line_table.size());
    EXPECT_EQ(
        std::vector<std::uint8_t>(image.document_text, image.document_text + image.document_length),
        expected.text);
    EXPECT_EQ(std::vector<std::uint16_t>(image.line_table, image.line_table + image.line_count),
              expected.line_table);

    auto banner = document::build_banner(read_file(VIEWER_BANNER_PATH), VIEWER_BANNER_PATH);
    ASSERT_TRUE(std::holds_alternative<document::Banner>(banner));
    EXPECT_EQ(document::shipped_banner(), std::get<document::Banner>(banner));
}

}  // namespace
