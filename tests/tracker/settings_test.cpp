/*
 * Checks how settings travel between text, memory and disk. Tables of lines go through
 * parse_settings, and the result is compared with a default Settings changed by hand, so a line
 * that moves a second field fails too. What settings_text writes must read back as the same value,
 * and set_setting must give the same answers as the file's reader. The last part saves and loads
 * in a temporary folder, where a size limit, a closed folder or a file in the way makes the save
 * fail, and the old contents must survive.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "console/files/whole_file.h"
#include "tests/support/temporary_directory.h"
#include "tracker/settings/settings_file.h"

namespace tracker {
namespace {

using test_support::TemporaryDirectory;

// One line of the file, and what it changes in the defaults.
struct KeyCase {
    // May hold several lines: the last rows use comments, blank lines and a repeated key.
    const char* line;
    // Applied to a default Settings to make the expected result.
    std::function<void(Settings&)> change;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// KeyCase. A failing row is then shown by its line.
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << '"' << c.line << '"';
}

class SettingsKey : public testing::TestWithParam<KeyCase> {};

TEST_P(SettingsKey, SetsItsValueAndNothingElse) {
    Settings expected;
    GetParam().change(expected);
    // If the change gave the default value, the row would pass even when the line was ignored.
    ASSERT_NE(expected, Settings{}) << "the case changes nothing";
    const ReadSettings read = parse_settings(GetParam().line);
    // The message is built only when the check fails, and then there is a first problem to show.
    EXPECT_TRUE(read.problems.empty()) << read.problems.front().message;
    EXPECT_EQ(read.settings, expected);
}

// Colours are text-mode attributes: the low four bits are the letters, the next three the
// background, the top one blinking. Yellow (14) on red (4) is 0x4E; light gray (7) on black (0)
// with blink is 0x87. Programs count from 1 in the file and from 0 in memory, so program.12 is
// programs[11]. Words such as OWN and No are taken in either case, and of two lines for one key
// the last one wins.
INSTANTIATE_TEST_SUITE_P(
    Keys, SettingsKey,
    testing::Values(
        KeyCase{"colours = monochrome", [](Settings& s) { s.colour_set = ColourSet::monochrome; }},
        KeyCase{"colours = OWN", [](Settings& s) { s.colour_set = ColourSet::own; }},
        KeyCase{"own_colour.top_row = yellow on red",
                [](Settings& s) { s.own_attributes[0] = 0x4E; }},
        KeyCase{"own_colour.selection_bar = light  gray on black blink",
                [](Settings& s) { s.own_attributes[3] = 0x87; }},
        KeyCase{"own_colour.notes_block = black on light gray",
                [](Settings& s) { s.own_attributes[13] = 0x70; }},
        KeyCase{"printer = LPT2", [](Settings& s) { s.printer = "LPT2"; }},
        KeyCase{"printer = /tmp/report file.txt",
                [](Settings& s) { s.printer = "/tmp/report file.txt"; }},
        KeyCase{"printer_pitch = 12", [](Settings& s) { s.printer_pitch = 12; }},
        KeyCase{"printer_pitch = 17", [](Settings& s) { s.printer_pitch = 17; }},
        KeyCase{"date_format = dd/mm/yy",
                [](Settings& s) { s.date_format = DateFormat::day_month_year; }},
        KeyCase{"date_format = YYYY-MM-DD", [](Settings& s) { s.date_format = DateFormat::iso; }},
        KeyCase{"mouse = No", [](Settings& s) { s.mouse = false; }},
        KeyCase{"program.1.label = Mail a friend",
                [](Settings& s) { s.programs[0].label = "Mail a friend"; }},
        KeyCase{"program.12.command = grep -n 'a = b' notes.txt # not a comment",
                [](Settings& s) {
                    // The value starts after the line's first "=" and runs to its end, so the
                    // second "=" and the "#" belong to the command. In these rows "#" makes a
                    // comment only at the start of a line.
                    s.programs[11].command = "grep -n 'a = b' notes.txt # not a comment";
                }},
        KeyCase{"program.3.ask = yes", [](Settings& s) { s.programs[2].asks = true; }},
        KeyCase{"program.3.pass_task = Yes", [](Settings& s) { s.programs[2].passes_task = true; }},
        // Spaces, tabs, a CR before the line feed, comments and blank lines.
        KeyCase{"\t printer=LPT1 \r\n", [](Settings& s) { s.printer = "LPT1"; }},
        KeyCase{"# printer = LPT1\n\nprinter_pitch = 12\n",
                [](Settings& s) { s.printer_pitch = 12; }},
        KeyCase{"printer_pitch = 12\nprinter_pitch = 17",
                [](Settings& s) { s.printer_pitch = 17; }}));

// A line that is not taken, reported once, with the rest still read.
struct RefusedCase {
    const char* line;
    // The whole message, compared word for word.
    const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << '"' << c.line << '"';
}

class RefusedLine : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedLine, IsReportedOnceAndTheRestIsRead) {
    // The refused line stands second, between two good ones: the first must keep its effect and
    // the third must still be read.
    const std::string text =
        std::string("printer = LPT2\n") + GetParam().line + "\ndate_format = YYYY-MM-DD\n";
    const ReadSettings read = parse_settings(text);
    ASSERT_EQ(read.problems.size(), 1U);
    EXPECT_EQ(read.problems[0], (SettingsProblem{2, GetParam().message}));
    // The refused key is missing here on purpose: its setting must stay at the default.
    Settings expected;
    expected.printer = "LPT2";
    expected.date_format = DateFormat::iso;
    EXPECT_EQ(read.settings, expected);
}

// A program number outside 1 to 12 has a message of its own, while "one" is no number and makes
// the whole key unknown. White on yellow is refused because a background has three bits, 0 to 7,
// and yellow is 14. "12cpi" shows that a number must fill the whole value.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedLine,
    testing::Values(RefusedCase{"just some words", "not a \"key = value\" line"},
                    RefusedCase{" = monochrome", "not a \"key = value\" line"},
                    RefusedCase{"sound = on", "unknown setting \"sound\""},
                    RefusedCase{"own_colour.status_row = white on blue",
                                "unknown setting \"own_colour.status_row\""},
                    RefusedCase{"program.1.colour = red", "unknown setting \"program.1.colour\""},
                    RefusedCase{"program.one.label = x", "unknown setting \"program.one.label\""},
                    RefusedCase{"program.13.label = x", "program entries run from 1 to 12"},
                    RefusedCase{"program.0.command = x", "program entries run from 1 to 12"},
                    RefusedCase{"program.2.ask = maybe", "\"program.2.ask\" takes yes or no"},
                    RefusedCase{"colours = rainbow", "\"colours\" takes colour, monochrome or own"},
                    RefusedCase{"own_colour.menu = pink on blue",
                                "\"own_colour.menu\" takes a colour such as \"yellow on blue\""},
                    RefusedCase{"own_colour.menu = white on yellow",
                                "\"own_colour.menu\" takes a colour such as \"yellow on blue\""},
                    RefusedCase{"printer =", "\"printer\" needs a printer name or a file"},
                    RefusedCase{"printer_pitch = 11", "\"printer_pitch\" takes 10, 12 or 17"},
                    RefusedCase{"printer_pitch = 12cpi", "\"printer_pitch\" takes 10, 12 or 17"},
                    RefusedCase{"date_format = YY/MM/DD",
                                "\"date_format\" takes MM/DD/YY, DD/MM/YY or YYYY-MM-DD"},
                    RefusedCase{"mouse = off", "\"mouse\" takes yes or no"}));

TEST(SettingsDefaults, AreColourPrnTenPitchAndMonthFirst) {
    const ReadSettings read = parse_settings("");
    EXPECT_TRUE(read.problems.empty());
    EXPECT_EQ(read.settings.colour_set, ColourSet::colour);
    EXPECT_EQ(read.settings.printer, "PRN");
    EXPECT_EQ(read.settings.printer_pitch, 10);
    EXPECT_EQ(read.settings.date_format, DateFormat::month_day_year);
    EXPECT_TRUE(read.settings.mouse);
    for (const ProgramEntry& entry : read.settings.programs) {
        EXPECT_TRUE(entry.unused());
    }
    Settings settings;
    // Own colours are set but not yet chosen: they must have no effect until colour_set is own, as
    // the three checks below show in turn.
    settings.own_attributes[0] = 0x4E;
    EXPECT_EQ(attributes_in_use(settings), colour_attributes());
    settings.colour_set = ColourSet::monochrome;
    EXPECT_EQ(attributes_in_use(settings), monochrome_attributes());
    settings.colour_set = ColourSet::own;
    EXPECT_EQ(attribute_of(attributes_in_use(settings), ScreenElement::top_row), 0x4E);
}

// Settings for the tests that write and read back, where a field left at its default would hide
// that it was never written.
Settings everything_changed() {
    Settings settings;
    settings.colour_set = ColourSet::own;
    for (std::size_t index = 0; index < screen_element_count; ++index) {
        // Gives 128, 137, 146 and so on. No two elements share a value, so attributes stored under
        // each other's names would show. From index 15 on the cast wraps (263 becomes 7), and as 9
        // is odd this still brings no early repeat.
        settings.own_attributes[index] = static_cast<std::uint8_t>(0x80 + index * 9);
    }
    settings.printer = "LPT1";
    settings.printer_pitch = 17;
    settings.date_format = DateFormat::day_month_year;
    settings.mouse = false;
    // Three kinds of entry that are easy to lose: a label with an empty command, quotes and shell
    // characters that must come back untouched, and an entry with nothing but one flag set.
    settings.programs[0] = {"Shell", "", true, false};
    settings.programs[5] = {"Mail \"it\"", "mail -s \"$(date)\" me; echo $HOME", false, true};
    settings.programs[11].passes_task = true;
    return settings;
}

TEST(SettingsText, ReadsBackWhatItWrote) {
    const Settings settings = everything_changed();
    const ReadSettings read = parse_settings(settings_text(settings));
    EXPECT_TRUE(read.problems.empty());
    EXPECT_EQ(read.settings, settings);
    // Every attribute has a text that reads back as itself.
    for (int attribute = 0; attribute < 256; ++attribute) {
        const auto byte = static_cast<std::uint8_t>(attribute);
        EXPECT_EQ(parse_attribute(attribute_text(byte)), byte) << attribute_text(byte);
    }
}

TEST(SettingsText, KeepsATextOnItsOwnLine) {
    Settings settings;
    // The outer spaces go and the line feed becomes a space, which leaves "two lines".
    settings.programs[0].label = " two\nlines ";
    // The CR and the line feed become one space each, hence the two spaces after "echo" below.
    // Written as they are, they would start a new line that reads as a printer setting.
    settings.programs[0].command = "echo\r\nprinter = hijacked";
    const ReadSettings read = parse_settings(settings_text(settings));
    EXPECT_TRUE(read.problems.empty());
    EXPECT_EQ(read.settings.programs[0].label, "two lines");
    EXPECT_EQ(read.settings.programs[0].command, "echo  printer = hijacked");
    // Still the default, so the second half of the command did not become a setting.
    EXPECT_EQ(read.settings.printer, "PRN");
}

// What a menu asks for one key goes through the file's own check, and the
// value it offers back is what the file writes.
TEST(SettingsText, OneKeyIsSetAndShownAsTheFileWritesIt) {
    // typed is what a user enters and shown is the file's spelling of it: case and spacing are
    // evened out for fixed words and colours, while a command stays as typed.
    const struct {
        const char* key;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"date_format", "dd/mm/yy", "DD/MM/YY"},
        {"colours", " own ", "own"},
        {"printer_pitch", "12", "12"},
        {"own_colour.menu", "yellow  ON blue", "yellow on blue"},
        {"program.2.command", "vi notes.txt", "vi notes.txt"},
    };
    for (const auto& c : cases) {
        Settings settings;
        // nullopt means the value was taken; otherwise the result is the message to show.
        EXPECT_EQ(set_setting(settings, c.key, c.typed), std::nullopt) << c.key;
        EXPECT_EQ(setting_value(settings, c.key), c.shown) << c.key;
        // Setting a key in memory must end in the same place as writing the file and reading it
        // again.
        EXPECT_EQ(settings, parse_settings(settings_text(settings)).settings) << c.key;
    }
    Settings settings;
    // Word for word the messages that the refused lines above get from parse_settings.
    EXPECT_EQ(set_setting(settings, "printer_pitch", "11"), "\"printer_pitch\" takes 10, 12 or 17");
    EXPECT_EQ(set_setting(settings, "program.13.label", "x"), "program entries run from 1 to 12");
    // Neither refusal may leave a trace in the settings.
    EXPECT_EQ(settings, Settings{});
    EXPECT_EQ(setting_value(settings, "program.1.label"), "");  // an unused entry is not written
}

struct PathCase {
    const char* config_home;
    const char* home;
    // Empty when neither folder is given, so that there is no place for the file.
    std::optional<std::string> expected;
};

class SettingsPath : public testing::TestWithParam<PathCase> {};

TEST_P(SettingsPath, FollowsTheConfigFolder) {
    EXPECT_EQ(settings_path(GetParam().config_home, GetParam().home), GetParam().expected);
}

// Only an absolute config_home counts. With none, an empty or a relative one, the path falls back
// to .config under home.
INSTANTIATE_TEST_SUITE_P(
    Places, SettingsPath,
    testing::Values(PathCase{"/cfg", "/home/me", "/cfg/taskwright/settings"},
                    PathCase{nullptr, "/home/me", "/home/me/.config/taskwright/settings"},
                    PathCase{"", "/home/me", "/home/me/.config/taskwright/settings"},
                    PathCase{"relative", "/home/me", "/home/me/.config/taskwright/settings"},
                    PathCase{nullptr, nullptr, std::nullopt}));

class SettingsFile : public testing::Test {
protected:
    TemporaryDirectory folder_;
    // Made from folder_, so it has to be declared after it: members are set up in the order of
    // their declaration. Neither of the two folders in the path exists yet.
    std::string path_ = folder_ / "config/taskwright/settings";
};

TEST_F(SettingsFile, MissingGivesTheDefaultsWithoutComplaint) {
    // Nothing has been saved yet, so not even the folders are there. Unlike a file that cannot be
    // read, this is no problem to report.
    const ReadSettings read = load_settings(path_);
    EXPECT_TRUE(read.problems.empty());
    EXPECT_EQ(read.settings, Settings{});
}

TEST_F(SettingsFile, SavedIsLoadedBackAndPrivate) {
    // The first save also has to create config and config/taskwright.
    ASSERT_EQ(save_settings(everything_changed(), path_), std::nullopt);
    const ReadSettings read = load_settings(path_);
    EXPECT_TRUE(read.problems.empty());
    EXPECT_EQ(read.settings, everything_changed());
    struct stat status {};
    ASSERT_EQ(::stat(path_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777U, 0600U);
    // The full list of what is in the folder, so a temporary file left behind by the save would
    // fail here.
    EXPECT_EQ(test_support::tree(folder_.path()),
              (std::set<std::string>{"config", "config/taskwright", "config/taskwright/settings"}));
}

TEST_F(SettingsFile, UnreadableIsOneProblemAndTheDefaults) {
    // A folder under the file's name cannot be read as a file, whoever runs the test; taking away
    // permissions would not stop root.
    ASSERT_EQ(::mkdir((folder_ / "settings").c_str(), 0700), 0);
    const ReadSettings read = load_settings(folder_ / "settings");
    ASSERT_EQ(read.problems.size(), 1U);
    EXPECT_EQ(read.problems[0].line, 0);
    EXPECT_EQ(read.settings, Settings{});
}

// A write cut short by the file size limit, which holds even for root.
TEST_F(SettingsFile, CutShortLeavesTheOldFile) {
    // This first save makes the old file that has to survive the second one.
    ASSERT_EQ(save_settings(Settings{}, path_), std::nullopt);
    const auto old_bytes = test_support::read_file(path_);
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    // Far less than the changed settings take as text, so the write must stop partway. Only the
    // soft limit is lowered: the hard one stays as it was, so the old value can be set again
    // without special rights.
    small.rlim_cur = 64;
    // Going over the limit sends SIGXFSZ, which by default ends the process. With the signal
    // ignored the write fails with an error instead, which save_settings can report.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Nothing is checked until the limit and the signal handler are back, so a failed check cannot
    // leave them in force for later tests.
    const std::optional<std::string> failure = save_settings(everything_changed(), path_);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_NE(failure, std::nullopt);
    EXPECT_EQ(test_support::read_file(path_), old_bytes);
    // The unfinished new file must be gone as well, not only the old one kept.
    EXPECT_EQ(test_support::tree(folder_ / "config/taskwright"), std::set<std::string>{"settings"});
}

TEST_F(SettingsFile, UnwritableFolderLeavesTheOldFile) {
    // Root may write into a folder whatever its permission bits say, so the save would succeed and
    // the test would show nothing.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not hold this user back";
    }
    ASSERT_EQ(save_settings(Settings{}, path_), std::nullopt);
    const auto old_bytes = test_support::read_file(path_);
    const std::string inner = folder_ / "config/taskwright";
    // With 0500 the folder can be listed and entered, but no file in it can be created, renamed or
    // removed. The old rights come back right after the save, so that the temporary folder can be
    // cleared away.
    ASSERT_EQ(::chmod(inner.c_str(), 0500), 0);
    const std::optional<std::string> failure = save_settings(everything_changed(), path_);
    ::chmod(inner.c_str(), 0700);
    EXPECT_NE(failure, std::nullopt);
    EXPECT_EQ(test_support::read_file(path_), old_bytes);
    EXPECT_EQ(test_support::tree(inner), std::set<std::string>{"settings"});
}

// What could not be read whole is kept aside before the first save, under
// the name the save gives back, and the new file is written beside it.
class UnreadSettings : public SettingsFile,
                       public testing::WithParamInterface<std::pair<const char*, std::string>> {};

TEST_P(UnreadSettings, IsKeptAsideBeforeTheFirstSave) {
    // The file is written by hand here, so the folders that a save would create must be made
    // first.
    ASSERT_EQ(console::make_folders(folder_ / "config/taskwright", 0700), std::nullopt);
    test_support::write_file(path_, GetParam().second);
    // Makes sure the row really is a file with problems; otherwise there would be nothing to keep
    // aside.
    ASSERT_FALSE(load_settings(path_).problems.empty());
    std::string kept_as;
    // The problems found by the load are not passed on here. The save gets only the settings, the
    // path and the place for the kept file's name.
    ASSERT_EQ(save_settings(everything_changed(), path_, &kept_as), std::nullopt);
    ASSERT_FALSE(kept_as.empty());
    const auto kept = test_support::read_file(kept_as);
    // The old text must be kept whole, the part that was not understood included.
    EXPECT_EQ(std::string(kept.begin(), kept.end()), GetParam().second);
    EXPECT_EQ(load_settings(path_).settings, everything_changed());
    std::string kept_again;
    ASSERT_EQ(save_settings(Settings{}, path_, &kept_again), std::nullopt);
    EXPECT_TRUE(kept_again.empty());  // the file is this program's own now
}

// The first command is 70 * 1024 = 71,680 characters long, more than 64K (65,536). The second file
// has a good line and an unknown key, which a plain rewrite would lose. The first half of each
// pair also ends the test's name, hence the underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadSettings,
    testing::Values(std::pair{"line_over_64k", "program.1.label = Mail\nprogram.1.command = " +
                                                   std::string(70 * 1024, 'x') + "\n"},
                    std::pair{"unknown_key", std::string("colours = own\nfuture.key = 3\n")}),
    [](const auto& file) { return std::string(file.param.first); });

TEST_F(SettingsFile, FolderInTheWayIsRefused) {
    // A plain file has the name of the first folder that the path needs, so the folders cannot be
    // made. The save must fail and leave that file as the only entry.
    test_support::write_file(folder_ / "config", "a file, not a folder");
    EXPECT_NE(save_settings(Settings{}, path_), std::nullopt);
    EXPECT_EQ(test_support::tree(folder_.path()), std::set<std::string>{"config"});
}

}  // namespace
}  // namespace tracker
