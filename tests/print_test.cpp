/*
 * Checks that giving the viewer a printer name pipes the document to an lp or lpr program found on
 * PATH instead of creating a file. Keys go through ViewerHarness and PosixFiles to a shell script
 * placed in a temporary folder, and the script leaves records that the tests compare with the
 * harness's own document. PATH and the current folder belong to the whole process, so the fixture
 * saves and restores them. Scripts and PATH must be in place before the harness runs. The last
 * test checks the name matching alone, from a table.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/files/posix_files.h"
#include "console/files/printer_name.h"
#include "tests/support/screen_text.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/viewer_harness.h"

namespace {

using test_support::build_fixture;
using test_support::key_enter;
using test_support::key_t;
using test_support::read_file;
using test_support::TemporaryDirectory;
using test_support::tree;
using test_support::typed_text;
using test_support::ViewerHarness;
using test_support::write_file;

constexpr std::string_view fixture =
    "~1E Order form ~07\n"
    "~#1Boxes: ┌─┐ └─┘ ░▒▓ ½ é £\n";

std::vector<console::Key> write_to(std::string_view name) {
    std::vector<console::Key> keys{key_t};
    for (const console::Key key : typed_text(name)) {
        keys.push_back(key);
    }
    keys.push_back(key_enter);
    return keys;
}

// Copies the bytes out of the harness's image, so the expected value is exactly document_length
// bytes of what the viewer holds, not the fixture's source text.
std::vector<std::uint8_t> document_bytes(const ViewerHarness& harness) {
    const document::Image& image = harness.viewer.image;
    return {image.document_text, image.document_text + image.document_length};
}

// Runs with a folder of its own as the current folder, where a printer name
// taken for a file name would show up, and with stand-in spoolers that record
// their arguments and what they read.
class Printing : public testing::Test {
protected:
    void SetUp() override {
        // getenv returns null when PATH is unset, and a later setenv may invalidate its pointer,
        // so the value is copied into a string here.
        const char* path = std::getenv("PATH");
        saved_path_ = path != nullptr ? path : "";
        saved_folder_ = std::filesystem::current_path();
        std::filesystem::current_path(work.path());
    }
    void TearDown() override {
        // Leaves the work folder before that member is destroyed, which happens only after
        // TearDown.
        std::filesystem::current_path(saved_folder_);
        ::setenv("PATH", saved_path_.c_str(), 1);
    }

    // The behaviour is shell text that follows the #! line. The script needs its execute bits to
    // be run as a program.
    void install(const TemporaryDirectory& folder, const std::string& program,
                 const std::string& behaviour) {
        const std::string script = folder / program;
        write_file(script, "#!/bin/sh\n" + behaviour);
        ::chmod(script.c_str(), 0755);
    }
    // A spooler that takes the whole job.
    void install_recording(const TemporaryDirectory& folder, const std::string& program) {
        // Writes the argument count, then one argument per line, then copies standard input until
        // it ends. The full path to cat matters because some tests leave only their own folders on
        // PATH.
        install(folder, program,
                "printf '%s\\n' \"$#\" \"$@\" > '" + records / (program + ".arguments") +
                    "'\nexec /bin/cat > '" + records / (program + ".received") + "'\n");
    }
    void use_path(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }
    // The given folder comes first, so its program is found before a system one of the same name,
    // while cat, head and sleep stay reachable.
    std::string path_after(const TemporaryDirectory& folder) const {
        return folder.path() + ":" + saved_path_;
    }

    std::vector<std::uint8_t> received(const std::string& program) const {
        return read_file(records / (program + ".received"));
    }
    std::vector<std::uint8_t> arguments(const std::string& program) const {
        return read_file(records / (program + ".arguments"));
    }

    // Scripts and records are kept out of the work folder, so anything found there was created by
    // the viewer.
    TemporaryDirectory work;
    TemporaryDirectory bin;
    TemporaryDirectory records;

private:
    std::string saved_path_;
    std::filesystem::path saved_folder_;
};

// What a recording script writes when run without arguments: the count 0 and a newline.
const std::vector<std::uint8_t> no_arguments = {'0', '\n'};

class PrinterNames : public Printing, public testing::WithParamInterface<const char*> {};

TEST_P(PrinterNames, SendTheDocumentToTheSpoolerAndCreateNoFile) {
    install_recording(bin, "lp");
    use_path(path_after(bin));
    console::PosixFiles files;
    ViewerHarness harness(build_fixture(fixture), files);

    harness.run(write_to(GetParam()));

    // Closing waits for the spooler, so its record is complete by now.
    EXPECT_EQ(received("lp"), document_bytes(harness));
    EXPECT_EQ(arguments("lp"), no_arguments);
    EXPECT_TRUE(tree(work.path()).empty());
}

// Each of these is also a legal file name here, so a missed match would show up in the work
// folder.
INSTANTIATE_TEST_SUITE_P(Printing, PrinterNames,
                         testing::Values("LPT1", "lpt2", "PRN", "Lpt1:", "prn:"));

TEST_F(Printing, UsesLprOnlyWhereThePathHoldsNoLp) {
    TemporaryDirectory later_bin;
    install_recording(bin, "lpr");
    use_path(bin.path());  // the system's own folders might hold an lp
    console::PosixFiles files;
    ViewerHarness lpr_only(build_fixture(fixture), files);
    lpr_only.run(write_to("LPT1"));
    EXPECT_EQ(received("lpr"), document_bytes(lpr_only));
    EXPECT_EQ(arguments("lpr"), no_arguments);

    // Clears the first run's record, so that finding none at the end proves lpr was not run again.
    std::filesystem::remove(records / "lpr.received");
    install_recording(later_bin, "lp");
    // The folder with lpr comes first, yet lp must win: the choice goes by program name before
    // folder order.
    use_path(bin.path() + ":" + later_bin.path());
    ViewerHarness both(build_fixture(fixture), files);
    both.run(write_to("LPT1"));
    EXPECT_EQ(received("lp"), document_bytes(both));
    EXPECT_FALSE(std::filesystem::exists(records / "lpr.received"));
}

TEST_F(Printing, WithoutASpoolerThePrinterNameFailsAndNoFileAppears) {
    use_path(bin.path());  // empty
    console::PosixFiles files;
    ViewerHarness harness(build_fixture(fixture), files);

    harness.run(write_to("LPT1"));

    EXPECT_TRUE(tree(work.path()).empty());
    EXPECT_TRUE(harness.backend.terminated());
}

TEST_F(Printing, ASpoolerThatStopsWithoutReadingDoesNotEndTheViewer) {
    // Closes the script's standard input without reading it. A write to a pipe with no reader left
    // raises SIGPIPE, whose default action would end the viewer.
    install(bin, "lp", "exec 0<&-\nexit 1\n");
    use_path(bin.path());
    console::PosixFiles files;
    ViewerHarness harness(build_fixture(fixture), files);

    std::vector<console::Key> keys = write_to("PRN");
    keys.push_back(key_t);  // and again, to the name that the field kept
    keys.push_back(key_enter);
    harness.run(keys);

    EXPECT_TRUE(harness.backend.terminated());
    EXPECT_TRUE(tree(work.path()).empty());
}

// Stand-in spoolers that fail the job: each says so on the status row, until
// the next key; one that hangs is given up (as on Escape) and stopped.
struct FailingSpooler {
    const char* name;
    const char* behaviour;
    // -1 for the scripts that end by themselves, 300 for the one that hangs.
    int cancel_after_milliseconds;
    const char* notice;
};

class FailingSpoolers : public Printing, public testing::WithParamInterface<FailingSpooler> {};

TEST_P(FailingSpoolers, SayTheDocumentWasNotPrinted) {
    // $$ is the shell's process id, recorded before the behaviour runs. The hanging case uses
    // exec, so sleep keeps that same id.
    install(bin, "lp", "echo $$ > '" + records / "lp.pid" + "'\n" + GetParam().behaviour);
    use_path(path_after(bin));
    console::PosixFiles files;
    ViewerHarness harness(build_fixture(fixture), files);
    harness.backend.cancel_after_milliseconds = GetParam().cancel_after_milliseconds;

    const auto start = std::chrono::steady_clock::now();
    harness.run_from(viewer::ReEntry::recolour_and_redraw, write_to("LPT1"));
    // Far less than the hanging spooler's sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    const std::string notice = std::string("Not written: ") + GetParam().notice;
    EXPECT_EQ(test_support::status_row_shown(harness.backend),
              notice + std::string(80 - notice.size(), ' '));
    // The spooler is gone, not left running behind the viewer.
    const std::vector<std::uint8_t> pid_text = read_file(records / "lp.pid");
    // stoi throws on empty text, so a missing id stops the test here.
    ASSERT_FALSE(pid_text.empty());
    const pid_t spooler = std::stoi(std::string(pid_text.begin(), pid_text.end()));
    // Signal 0 delivers nothing and only asks whether the process exists. An ended child that
    // nobody has waited for still counts, so this also proves it was reaped.
    EXPECT_NE(::kill(spooler, 0), 0);
}

// ExitsOne reads the whole job first, so only its exit status reveals the failure. In the second
// case the shell kills itself, which gives signal 9.
INSTANTIATE_TEST_SUITE_P(Printing, FailingSpoolers,
                         testing::Values(FailingSpooler{"ExitsOne", "cat > /dev/null\nexit 1\n", -1,
                                                        "the print spooler failed (exit status 1)"},
                                         FailingSpooler{"DiesAfterAThousandBytes",
                                                        "head -c 1000 > /dev/null\nkill -9 $$\n",
                                                        -1, "the print spooler died (signal 9)"},
                                         FailingSpooler{"Hangs", "exec sleep 30\n", 300,
                                                        "print cancelled"}),
                         [](const auto& spooler) { return std::string(spooler.param.name); });

struct NameCase {
    const char* name;
    bool printer;
};

TEST(PrinterName, IsLpt1Lpt2OrPrnInAnyCaseWithAnOptionalColon) {
    // The false rows are near misses: a wrong or missing digit, a second colon, stray spaces, an
    // extension, a folder in front.
    const NameCase cases[] = {
        {"LPT1", true},    {"lpt1", true},     {"Lpt2", true},      {"LPT2:", true},
        {"prn", true},     {"PRN:", true},     {"pRn", true},       {"", false},
        {"LPT", false},    {"LPT3", false},    {"LPT0", false},     {"LPT1::", false},
        {"LPT1 ", false},  {" LPT1", false},   {"LPT1.txt", false}, {"PRN1", false},
        {"./LPT1", false}, {"dir/PRN", false}, {":", false},        {"LPT12", false},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(console::is_printer_name(c.name), c.printer) << '"' << c.name << '"';
    }
}

}  // namespace
