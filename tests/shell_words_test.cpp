// Command lines split into words as a shell splits them, with nothing run.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/process/shell_words.h"

namespace {

struct WordsCase {
    const char* line;
    // An empty list is a valid result, given for a blank line, and differs from no list at all.
    std::optional<std::vector<std::string>> words;  // nothing: refused
};

void PrintTo(const WordsCase& c, std::ostream* out) {
    *out << '[' << c.line << ']';
}

class ShellWords : public testing::TestWithParam<WordsCase> {};

TEST_P(ShellWords, SplitsAsAShellWould) {
    EXPECT_EQ(console::shell_words(GetParam().line), GetParam().words);
}

using Words = std::vector<std::string>;

// Touching pieces join, so 'a'"b"c is one word, while a quoted empty string still counts as a
// word. Inside double quotes a backslash goes away only before a dollar sign, backquote, double
// quote, backslash or line end; before n it stays. Variables, wildcards and backquotes are not
// expanded. An open quote or a final backslash refuses the whole line, as does "ends\", where the
// backslash takes the closing quote.
INSTANTIATE_TEST_SUITE_P(
    Lines, ShellWords,
    testing::Values(
        WordsCase{"vi", Words{"vi"}}, WordsCase{"", Words{}}, WordsCase{" \t\n ", Words{}},
        WordsCase{"  emacs   -nw  ", Words{"emacs", "-nw"}},
        WordsCase{"ed-script --flag 'two words'", Words{"ed-script", "--flag", "two words"}},
        WordsCase{R"(a "b c" d)", Words{"a", "b c", "d"}},
        WordsCase{R"(one\ word)", Words{"one word"}}, WordsCase{R"(it\'s)", Words{"it's"}},
        WordsCase{R"('a'"b"c)", Words{"abc"}}, WordsCase{R"('' "" x)", Words{"", "", "x"}},
        WordsCase{R"('keeps \ and "' here)", Words{"keeps \\ and \"", "here"}},
        WordsCase{R"("\$HOME \` \" \\ \n")", Words{"$HOME ` \" \\ \\n"}},
        WordsCase{"$EDITOR *.txt `x`", Words{"$EDITOR", "*.txt", "`x`"}},
        WordsCase{"a\\\nb", Words{"ab"}}, WordsCase{"\"a\\\nb\"", Words{"ab"}},
        WordsCase{"'open", std::nullopt}, WordsCase{"\"open", std::nullopt},
        WordsCase{"ends\\", std::nullopt}, WordsCase{R"("ends\")", std::nullopt}));

}  // namespace
