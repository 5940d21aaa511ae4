/*
 * Turns prepared text into the bytes and line table of a document image, and a one-line notice
 * into a banner. Builder walks the input once: step handles a character or a line end, make_room
 * checks the size before bytes are appended, and end_line closes a line and records where the next
 * starts. The first error stops the walk and comes back as a Diagnostic with its position, while a
 * warning is kept in the result. build_banner runs the same walk, so a banner obeys the same
 * character rules.
 */
#include "viewer/document/document_builder.h"

#include <cstdio>
#include <optional>

#include "console/text/code_page_437.h"
#include "console/text/utf8.h"

namespace document {

std::string Diagnostic::format(std::string_view severity) const {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
           std::string(severity) + ": " + reason;
}

// The casts lose nothing: text stays within 65535 bytes, and since each line takes at least two of
// them there are at most 32767 lines and 32768 table entries. The Image points into both vectors,
// so it must not be used once they are changed or gone.
Image BuiltDocument::image() const {
    return Image{static_cast<std::uint16_t>(text.size()),
                 static_cast<std::uint16_t>(line_table.size()), line_table.data(), text.data()};
}

namespace {

std::string code_point_name(char32_t code_point) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
    return name;
}

// Covers 0x00 to 0x1F and 0x7F to 0x9F. It is applied to UTF-8 input only, since in code page 437
// the bytes 0x80 to 0x9F are letters and signs.
bool is_control(char32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

std::string control_reason(char32_t code_point) {
    if (code_point == '\t') {
        return "tab character (control characters other than line ends are not allowed)";
    }
    return "control character " + code_point_name(code_point) +
           " (control characters other than line ends are not allowed)";
}

// Walks the prepared text character by character, keeping the position for
// messages, and appends the image's bytes.
class Builder {
public:
    Builder(std::string_view input, Encoding encoding, std::string_view file_name)
        : input_(input), encoding_(encoding), file_(file_name) {}

    std::variant<BuiltDocument, Diagnostic> run() {
        // A byte order mark that some editors put first is no part of the text.
        if (encoding_ == Encoding::utf8 && input_.starts_with("\xEF\xBB\xBF")) {
            // column_ stays at 1, so the mark does not shift the reported positions.
            pos_ = 3;
        }
        if (pos_ == input_.size()) {
            return error("empty text: a document holds at least one line");
        }
        // The table starts with line one and gains an entry at each line end, so its last entry is
        // the text's size: "ab", LF, "cd" gives 0, 4, 8 and a warning at 2:3.
        result_.line_table.push_back(0);
        while (pos_ < input_.size()) {
            if (auto failure = step()) {
                return *failure;
            }
        }
        if (!at_line_start_) {
            result_.warnings.push_back(here("last line has no line end; one was added"));
            if (auto failure = end_line()) {
                return *failure;
            }
        }
        // The result is moved out, so a Builder can run once only.
        return std::move(result_);
    }

private:
    std::optional<Diagnostic> step() {
        const auto byte = static_cast<std::uint8_t>(input_[pos_]);
        if (byte == '\n') {
            ++pos_;
            return end_line();
        }
        if (byte == '\r') {
            if (pos_ + 1 < input_.size() && input_[pos_ + 1] == '\n') {
                pos_ += 2;
                return end_line();
            }
            return error("lone carriage return (a line ends with LF or CR LF)");
        }
        char32_t code_point = byte;
        std::size_t length = 1;
        std::uint8_t out = byte;
        if (encoding_ == Encoding::utf8) {
            length = console::decode_utf8(input_, pos_, code_point);
            if (length == 0) {
                return error("invalid UTF-8");
            }
            if (is_control(code_point)) {
                return error(control_reason(code_point));
            }
            const auto mapped = console::code_page_437_byte(code_point);
            if (!mapped) {
                return error("character " + code_point_name(code_point) +
                             " has no code page 437 form");
            }
            out = *mapped;
        } else if (byte < 0x20) {
            return error(control_reason(code_point));
        }
        // A raw CR or LF byte was dealt with above, so only a glyph mapped to one of these bytes
        // gets here.
        if (out == '\r' || out == '\n') {
            return error("character " + code_point_name(code_point) + " would put a lone " +
                         (out == '\r' ? "carriage return" : "line feed") + " in the image");
        }
        // The last table entry is the start of the current line, so the difference is its length
        // so far; byte 32768 is refused.
        if (result_.text.size() - result_.line_table.back() == max_line_length) {
            return error("line too long: more than " + std::to_string(max_line_length) + " bytes");
        }
        if (auto failure = make_room(1)) {
            return failure;
        }
        result_.text.push_back(out);
        pos_ += length;
        // Columns count characters, not bytes: a two-byte letter moves pos_ by 2 and column_ by 1.
        ++column_;
        at_line_start_ = false;
        return std::nullopt;
    }

    std::optional<Diagnostic> end_line() {
        // Room is checked before the position moves on, so the error names the line that did not
        // fit.
        if (auto failure = make_room(2)) {
            return failure;
        }
        result_.text.push_back('\r');
        result_.text.push_back('\n');
        result_.line_table.push_back(static_cast<std::uint16_t>(result_.text.size()));
        ++line_;
        column_ = 1;
        at_line_start_ = true;
        return std::nullopt;
    }

    // Stops at the first byte past the limit, so that a huge text costs no
    // more than the image could hold.
    std::optional<Diagnostic> make_room(std::size_t bytes) const {
        if (result_.text.size() + bytes <= max_document_length) {
            return std::nullopt;
        }
        return error("document too large: the image passes its limit of " +
                     std::to_string(max_document_length) + " bytes here");
    }

    Diagnostic here(std::string reason) const {
        return Diagnostic{std::string(file_), line_, column_, std::move(reason)};
    }
    Diagnostic error(std::string reason) const { return here(std::move(reason)); }

    std::string_view input_;
    Encoding encoding_;
    std::string_view file_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
    bool at_line_start_ = true;
    BuiltDocument result_;
};

}  // namespace

std::variant<BuiltDocument, Diagnostic> build_document(std::string_view input, Encoding encoding,
                                                       std::string_view file_name) {
    return Builder(input, encoding, file_name).run();
}

std::variant<Banner, Diagnostic> build_banner(std::string_view input, std::string_view file_name) {
    // One line; its line end, if any, is not part of the notice, and neither
    // is a byte order mark.
    if (input.starts_with("\xEF\xBB\xBF")) {
        input.remove_prefix(3);
    }
    if (!input.empty() && input.back() == '\n') {
        input.remove_suffix(1);
        if (!input.empty() && input.back() == '\r') {
            input.remove_suffix(1);
        }
    }
    auto built = build_document(input, Encoding::utf8, file_name);
    if (auto* failure = std::get_if<Diagnostic>(&built)) {
        // An empty text is an error for a document but means a blank banner here.
        if (input.empty()) {
            return Banner{};
        }
        return *failure;
    }
    const auto& document = std::get<BuiltDocument>(built);
    // One line gives two entries, its start and the text's end.
    if (document.line_table.size() != 2) {
        return Diagnostic{std::string(file_name), 2, 1, "the banner is one line of text"};
    }
    const std::size_t length = document.text.size() - line_end_length;  // less the CR LF added
    if (length > static_cast<std::size_t>(banner_length)) {
        return Diagnostic{std::string(file_name), 1, banner_length + 1,
                          "banner too long: " + std::to_string(length) +
                              " characters; the limit is " + std::to_string(banner_length)};
    }
    Banner banner{};
    // Eleven characters leave 69 free: 34 before and 35 after.
    const std::size_t left = (banner.size() - length) / 2;
    for (std::size_t i = 0; i < length; ++i) {
        banner[left + i] = document.text[i];
    }
    return banner;
}

}  // namespace document
