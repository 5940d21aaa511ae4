/*
 * Splits a command line in one pass, a byte at a time, handling quotes and backslashes where they
 * are met. The word being built gathers pieces until an unquoted blank or the end of the line
 * closes it, so quoted and bare pieces that touch make one word: a'b c'd gives "ab cd". An open
 * quote or a lone last backslash gives up the whole line, words already found included.
 */
#include "console/process/shell_words.h"

namespace console {

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// The characters a backslash keeps their own meaning from inside double quotes.
bool escapable_in_double_quotes(char c) {
    return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n';
}

}  // namespace

std::optional<std::vector<std::string>> shell_words(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;  // a word has begun, even an empty one ('' or "")
    std::size_t at = 0;
    while (at < line.size()) {
        const char c = line[at++];
        if (blank(c)) {
            if (in_word) {
                words.push_back(std::move(word));
                // A moved-from string holds an unspecified value, so it is emptied before the next
                // word.
                word.clear();
                in_word = false;
            }
        } else if (c == '\\') {
            if (at == line.size()) {
                return std::nullopt;
            }
            const char next = line[at++];
            // A backslash-newline begins no word, so between two blanks it leaves no empty one
            // behind.
            if (next != '\n') {
                word += next;
                in_word = true;
            }
        } else if (c == '\'') {
            const std::size_t close = line.find('\'', at);
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            word += line.substr(at, close - at);
            at = close + 1;
            in_word = true;
        } else if (c == '"') {
            in_word = true;
            for (;;) {
                if (at == line.size()) {
                    return std::nullopt;
                }
                const char inside = line[at++];
                if (inside == '"') {
                    break;
                }
                // Before any other character the backslash itself is kept, and that character is
                // read on the next turn: "\$\x" gives $\x.
                if (inside == '\\' && at < line.size() && escapable_in_double_quotes(line[at])) {
                    if (line[at] != '\n') {
                        word += line[at];
                    }
                    ++at;
                } else {
                    word += inside;
                }
            }
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) {
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace console
