// The notes window with characters beyond code page 437 (accented letters,
// signs, East Asian wide characters, combining accents, emoji), driven by
// keys as the terminal delivers them, against the in-memory screen.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/text/utf8.h"
#include "tests/support/screen_text.h"
#include "tests/tracker/list_screen_harness.h"

namespace {

using namespace tracker_test;
using test_support::operator+;
using test_support::keys;

inline constexpr console::Key key_f5{0x3F, 0};
inline constexpr console::Key key_f7{0x41, 0};
inline constexpr console::Key key_left{0x4B, 0};

// Each character of UTF-8 text as the key the console delivers for it.
std::vector<console::Key> typed_utf8(std::string_view text) {
    std::vector<console::Key> typed;
    for (std::size_t at = 0; at < text.size();) {
        char32_t character = 0;
        const std::size_t length = console::decode_utf8(text, at, character);
        // ASCII characters go through printable_key; anything beyond has no key of its own, so its
        // code is 0 and only the character counts.
        typed.push_back(character < 0x80
                            ? console::printable_key(static_cast<std::uint8_t>(character))
                            : console::Key{0, character});
        at += length == 0 ? 1 : length;
    }
    return typed;
}

struct UnicodeCase {
    const char* name;
    const char* notes;  // before, as the task file holds them
    std::vector<console::Key> script;
    // Compared as far as the expected text goes, in bytes. The blanks at the end of an entry
    // therefore matter: they prove that nothing is left on the row right after the text.
    std::vector<std::string> rows;  // rows 1 on (UTF-8), the start of each
    int cursor_row;
    int cursor_column;
    const char* status;  // the end of the top row
    const char* stored;  // the notes afterwards
};

void PrintTo(const UnicodeCase& c, std::ostream* out) {
    *out << c.name;
}

class NotesWindowUnicode : public testing::TestWithParam<UnicodeCase> {};

TEST_P(NotesWindowUnicode, ShowsAndKeepsEveryCharacter) {
    const UnicodeCase& c = GetParam();
    ListScreenHarness h;
    const tracker::Task task = h.add("Unicode");
    if (*c.notes != '\0') {
        ASSERT_EQ(h.store().set_notes(task, c.notes), tracker::ChangeOutcome::stored);
    }
    h.store().set_setting("notes margins", "0 9");  // ten columns
    h.run(keys(key_f7) + c.script);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        const std::string row = test_support::screen_row_utf8(h.shown, 1 + static_cast<int>(i));
        EXPECT_EQ(row.substr(0, c.rows[i].size()), c.rows[i]) << "row " << i + 1;
    }
    EXPECT_NE(h.row(0).find(c.status), std::string::npos) << h.row(0);
    // The left margin is 0 here, so the cursor's column is always one less than the Col in the
    // status.
    EXPECT_EQ(h.shown.get_cursor(), (console::Position{c.cursor_row, c.cursor_column}));
    EXPECT_EQ(h.store().notes(task.id), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, NotesWindowUnicode,
    testing::Values(UnicodeCase{"TypedAndCountedByColumns",
                                "",
                                typed_utf8("\u00E9\u20AC\u65E5\u672C\U0001F600"),
                                {"\u00E9\u20AC\u65E5\u672C\U0001F600  "},
                                1,
                                8,
                                "Ln 1 Col 9  Ins  5/65536",
                                "\u00E9\u20AC\u65E5\u672C\U0001F600"},
                    UnicodeCase{"AWideCharacterWrapsWholeAtTheEdge",
                                "",
                                typed_utf8("abcdefgh\u65E5\u672C"),
                                {"abcdefgh\u65E5 ", "\u672C "},
                                2,
                                2,
                                "Ln 2 Col 3  Ins  10/65536",
                                "abcdefgh\u65E5\u672C"},
                    UnicodeCase{"AnEmojiWrapsWholeAtTheEdge",
                                "",
                                typed_utf8("abcdefghi\U0001F600"),
                                {"abcdefghi  ", "\U0001F600 "},
                                2,
                                2,
                                "Ln 2 Col 3  Ins  10/65536",
                                "abcdefghi\U0001F600"},
                    UnicodeCase{"ACombiningAccentTypedJoinsItsLetter",
                                "",
                                typed_utf8("cafe\u0301!"),
                                {"caf\u00E9! "},
                                1,
                                5,
                                "Ln 1 Col 6  Ins  5/65536",
                                "caf\u00E9!"},
                    UnicodeCase{"MovedOverAndDeletedByWholeCharacters",
                                "a\u65E5\u672C\u20ACb",
                                keys(key_right, key_right, key_backspace, key_right, key_right) +
                                    typed_utf8("!"),
                                {"a\u672C\u20AC!b "},
                                1,
                                5,
                                "Ln 1 Col 6  Ins  5/65536",
                                "a\u672C\u20AC!b"},
                    UnicodeCase{"AnEmojiDeletedWhole",
                                "x\U0001F600y",
                                keys(key_right, key_delete),
                                {"xy "},
                                1,
                                1,
                                "Ln 1 Col 2  Ins  2/65536",
                                "xy"},
                    UnicodeCase{"ALetterWithAnAccentThatHasNoSingleFormDeletedWhole",
                                "q\u0301x",
                                keys(key_right, key_left, key_delete),
                                {"x "},
                                1,
                                0,
                                "Ln 1 Col 1  Ins  1/65536",
                                "x"},
                    UnicodeCase{"DownLandsOnTheWideCharacterUnderTheColumn",
                                "abcdef\n\u65E5\u672C\u8A9Ex",
                                keys(key_right, key_right, key_right, key_down) + typed_utf8("!"),
                                {"abcdef ", "\u65E5!\u672C\u8A9Ex "},
                                2,
                                3,
                                "Ln 2 Col 4  Ins  12/65536",
                                "abcdef\n\u65E5!\u672C\u8A9Ex"},
                    UnicodeCase{"FoundByUnicodeCaseFolding",
                                "Tea Stra\u00DFe",
                                keys(key_f5) + typed("STRASSE") + keys(key_enter) + typed("n"),
                                {"Tea Stra\u00DFe "},
                                1,
                                4,
                                "Ln 1 Col 5  Ins  10/65536",
                                "Tea Stra\u00DFe"}));

}  // namespace
