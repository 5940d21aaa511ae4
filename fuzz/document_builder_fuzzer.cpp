// Fuzzes the document builder. It must never crash, and every text it accepts
// must give an image that the viewer can trust without checking. What the
// image should hold is worked out here from the input alone, by a model that
// shares no code with the builder.
//
// Input: one mode byte, then the text. Mode bit 0 picks the encoding (0 UTF-8,
// 1 code page 437). With bits 1 to 5 all set the text is repeated up to
// around the 65,535-byte limit, so that both sides of the limit are reached,
// and bits 6 and 7 vary where the repetition stops. Only one input in 32 is
// repeated: the long ones take a hundred times longer to check.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "viewer/document/document_builder.h"

namespace {

constexpr std::size_t limit = 65535;
constexpr std::size_t line_limit = 32767;

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "document builder fuzzer: %s\n", what);
        std::abort();
    }
}

// The glyphs that stand for the control-range bytes: entry b is the glyph of
// byte b, for 0x01 to 0x1F; 0x7F is the house.
constexpr char32_t control_glyphs[32] = {
    0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t house = 0x2302;

// The byte a glyph of the control range stands for, or -1.
int control_byte_of(char32_t code_point) {
    if (code_point == house) {
        return 0x7F;
    }
    for (int byte = 1; byte < 32; ++byte) {
        if (control_glyphs[byte] == code_point) {
            return byte;
        }
    }
    return -1;
}

// Well-formed UTF-8 by the table of valid byte sequences: returns the
// sequence's length, or 0 if the bytes at `s` do not start one.
std::size_t utf8_sequence(std::string_view s, std::size_t i, char32_t& code_point) {
    const auto at = [&](std::size_t k) {
        return static_cast<unsigned>(static_cast<unsigned char>(s[k]));
    };
    const unsigned b0 = at(i);
    const std::size_t left = s.size() - i;
    const auto in = [](unsigned b, unsigned low, unsigned high) { return b >= low && b <= high; };
    if (b0 < 0x80) {
        code_point = b0;
        return 1;
    }
    if (in(b0, 0xC2, 0xDF)) {
        if (left < 2 || !in(at(i + 1), 0x80, 0xBF)) {
            return 0;
        }
        code_point = ((b0 & 0x1Fu) << 6) | (at(i + 1) & 0x3Fu);
        return 2;
    }
    if (in(b0, 0xE0, 0xEF)) {
        const unsigned low = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = b0 == 0xED ? 0x9F : 0xBF;
        if (left < 3 || !in(at(i + 1), low, high) || !in(at(i + 2), 0x80, 0xBF)) {
            return 0;
        }
        code_point = ((b0 & 0x0Fu) << 12) | ((at(i + 1) & 0x3Fu) << 6) | (at(i + 2) & 0x3Fu);
        return 3;
    }
    if (in(b0, 0xF0, 0xF4)) {
        const unsigned low = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned high = b0 == 0xF4 ? 0x8F : 0xBF;
        if (left < 4 || !in(at(i + 1), low, high) || !in(at(i + 2), 0x80, 0xBF) ||
            !in(at(i + 3), 0x80, 0xBF)) {
            return 0;
        }
        code_point = ((b0 & 0x07u) << 18) | ((at(i + 1) & 0x3Fu) << 12) |
                     ((at(i + 2) & 0x3Fu) << 6) | (at(i + 3) & 0x3Fu);
        return 4;
    }
    return 0;
}

constexpr int any_high_byte = -1;  // a character whose exact byte the model does not know

// What the builder must do with a text: the image bytes it must produce, and
// whether it must refuse it or may refuse it (a character of which the model
// does not know whether code page 437 has it).
struct Expectation {
    std::vector<int> image;
    bool must_refuse = false;
    bool may_refuse = false;
    bool warns = false;
};

Expectation expect(std::string_view text, document::Encoding encoding) {
    Expectation e;
    e.image.reserve(2 * text.size() + 2);
    // A leading byte order mark is no part of a UTF-8 text.
    if (encoding == document::Encoding::utf8 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    if (text.empty()) {
        e.must_refuse = true;
        return e;
    }
    for (std::size_t i = 0; i < text.size() && !e.must_refuse;) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n' || (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            e.image.push_back('\r');
            e.image.push_back('\n');
            i += byte == '\n' ? 1 : 2;
            continue;
        }
        if (encoding == document::Encoding::cp437) {
            e.must_refuse = byte < 0x20;  // a lone CR among them
            e.image.push_back(byte);
            ++i;
            continue;
        }
        char32_t code_point = 0;
        const std::size_t length = utf8_sequence(text, i, code_point);
        if (length == 0 || code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) {
            e.must_refuse = true;
            break;
        }
        i += length;
        if (code_point < 0x80) {
            e.image.push_back(static_cast<int>(code_point));
        } else if (const int control = control_byte_of(code_point); control >= 0) {
            e.must_refuse = control == '\r' || control == '\n';
            e.image.push_back(control);
        } else {
            e.may_refuse = true;
            e.image.push_back(any_high_byte);
        }
    }
    if (!e.must_refuse && text.back() != '\n') {
        e.warns = true;
        e.image.push_back('\r');
        e.image.push_back('\n');
    }
    std::size_t line_length = 0;
    for (std::size_t i = 0; i < e.image.size() && !e.must_refuse; ++i) {
        line_length = e.image[i] == '\r' || e.image[i] == '\n' ? 0 : line_length + 1;
        e.must_refuse = line_length > line_limit;
    }
    if (e.image.size() > limit) {
        e.must_refuse = true;
    }
    return e;
}

// The contract between the builder and the viewer, from the image alone.
void check_contract(const document::BuiltDocument& built, document::Encoding encoding) {
    const std::vector<std::uint8_t>& text = built.text;
    const std::vector<std::uint16_t>& table = built.line_table;
    check(text.size() <= limit, "document_length over 65,535");
    check(table.size() >= 2, "no line");
    check(table.front() == 0, "line_table[0] is not 0");
    check(table.back() == text.size(), "the sentinel is not document_length");
    for (std::size_t i = 1; i < table.size(); ++i) {
        check(table[i] > table[i - 1], "line starts do not strictly increase");
        check(table[i] >= 2 && text[table[i] - 2u] == '\r' && text[table[i] - 1u] == '\n',
              "a line start does not follow CR LF");
        check(table[i] - table[i - 1] - 2u <= line_limit, "a line longer than 32,767 bytes");
    }
    std::size_t pairs = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            check(i + 1 < text.size() && text[i + 1] == '\n', "lone CR in the image");
            ++pairs;
            ++i;
        } else {
            check(text[i] != '\n', "lone LF in the image");
            // In UTF-8 the control-range glyphs may stand for such bytes; the
            // model checks those against the input.
            check(encoding == document::Encoding::utf8 || text[i] >= 0x20,
                  "control byte in the image");
        }
    }
    check(pairs == table.size() - 1, "a CR LF pair starts no line");
    const document::Image image = built.image();
    check(image.document_length == text.size() && image.line_count == table.size() &&
              image.document_text == text.data() && image.line_table == table.data(),
          "the image's view differs from its bytes");
}

void check_document(std::string_view text, document::Encoding encoding) {
    const Expectation e = expect(text, encoding);
    auto built = document::build_document(text, encoding, "fuzz.txt");
    if (const auto* failure = std::get_if<document::Diagnostic>(&built)) {
        check(e.must_refuse || e.may_refuse, "a text that meets every rule was refused");
        check(failure->file == "fuzz.txt" && failure->line >= 1 && failure->column >= 1 &&
                  !failure->reason.empty(),
              "a refusal without its place and reason");
        return;
    }
    const auto& document = std::get<document::BuiltDocument>(built);
    check(!e.must_refuse, "a text that breaks a rule was accepted");
    check_contract(document, encoding);
    check(document.text.size() == e.image.size(), "the image's length differs from the text's");
    for (std::size_t i = 0; i < e.image.size(); ++i) {
        const int expected = e.image[i];
        check(expected == any_high_byte ? document.text[i] >= 0x80 : document.text[i] == expected,
              "an image byte differs from the text");
    }
    check(document.warnings.size() == (e.warns ? 1u : 0u),
          "the warning for a missing last line end is wrong");
}

// The banner: at most 80 characters centred with NULs, the left side taking
// the smaller half; a short line of printable ASCII is always accepted.
void check_banner(std::string_view text) {
    std::string_view notice = text;
    if (!notice.empty() && notice.back() == '\n') {
        notice.remove_suffix(1);
        if (!notice.empty() && notice.back() == '\r') {
            notice.remove_suffix(1);
        }
    }
    bool plain = notice.size() <= 80;
    for (const char c : notice) {
        plain = plain && c >= 0x20 && c < 0x7F;
    }
    auto built = document::build_banner(text, "banner.txt");
    if (std::holds_alternative<document::Diagnostic>(built)) {
        check(!plain, "a short plain banner was refused");
        return;
    }
    const document::Banner& banner = std::get<document::Banner>(built);
    std::size_t first = 0;
    while (first < banner.size() && banner[first] == 0) {
        ++first;
    }
    std::size_t end = banner.size();
    while (end > first && banner[end - 1] == 0) {
        --end;
    }
    const std::size_t length = end - first;
    if (length > 0) {
        check(first == (banner.size() - length) / 2, "the banner is not centred");
    }
    for (std::size_t i = first; i < end; ++i) {
        check(banner[i] != '\r' && banner[i] != '\n', "a line end in the banner");
    }
    if (plain) {
        check(std::string_view(reinterpret_cast<const char*>(banner.data()) + first, length) ==
                  notice,
              "a plain banner's notice differs from its text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto encoding = (mode & 1) != 0 ? document::Encoding::cp437 : document::Encoding::utf8;
    std::string text(body);
    if ((mode & 0x3E) == 0x3E && !body.empty()) {
        const std::size_t target = 65000 + static_cast<std::size_t>(mode >> 6) * 300;
        text.reserve(target + body.size());
        while (text.size() < target) {
            text += body;
        }
    }
    check_document(text, encoding);
    if (body.size() <= 256) {
        check_banner(body);
    }
    return 0;
}
