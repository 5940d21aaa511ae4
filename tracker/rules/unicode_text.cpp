#include "tracker/rules/unicode_text.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "console/text/graphemes.h"

namespace tracker {

namespace {

const utf8proc_uint8_t* bytes_of(std::string_view text) {
    return reinterpret_cast<const utf8proc_uint8_t*>(text.data());
}

// The text through utf8proc_map with `options`; text that is not UTF-8 is
// returned as it stands (callers check UTF-8 before they map).
std::string mapped(std::string_view text, int options) {
    utf8proc_uint8_t* result = nullptr;
    const auto length =
        utf8proc_map(bytes_of(text), static_cast<utf8proc_ssize_t>(text.size()), &result,
                     static_cast<utf8proc_option_t>(options | UTF8PROC_STABLE));
    if (length < 0) {
        return std::string(text);
    }
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(result, &std::free);
    return std::string(reinterpret_cast<const char*>(result), static_cast<std::size_t>(length));
}

// Decodes the code point at `at`; its length in bytes (1 for a byte that
// starts no UTF-8 sequence, which then reads as U+FFFD).
std::size_t decode(std::string_view text, std::size_t at, utf8proc_int32_t& code_point) {
    const auto length = utf8proc_iterate(
        bytes_of(text) + at, static_cast<utf8proc_ssize_t>(text.size() - at), &code_point);
    if (length <= 0) {
        code_point = 0xFFFD;
        return 1;
    }
    return static_cast<std::size_t>(length);
}

std::size_t columns_of(utf8proc_int32_t code_point) {
    return static_cast<std::size_t>(std::clamp(utf8proc_charwidth(code_point), 0, 2));
}

// The code points one character of `text` at `at` compares as: itself, or
// its case folding (up to three for one, ß as s s); returns its length.
struct Folded {
    std::array<utf8proc_int32_t, 8> code_points{};
    std::size_t count = 0;
};

std::size_t fold_at(std::string_view text, std::size_t at, bool fold, Folded& folded) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {  // ASCII folds A to Z alone
        folded.code_points[0] = fold && byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
        folded.count = 1;
        return 1;
    }
    utf8proc_int32_t code_point = 0;
    const std::size_t length = decode(text, at, code_point);
    folded.code_points[0] = code_point;
    folded.count = 1;
    if (fold) {
        int boundary = 0;
        const auto count = utf8proc_decompose_char(
            code_point, folded.code_points.data(),
            static_cast<utf8proc_ssize_t>(folded.code_points.size()), UTF8PROC_CASEFOLD, &boundary);
        if (count < 1 || count > static_cast<utf8proc_ssize_t>(folded.code_points.size())) {
            folded.code_points[0] = code_point;
        } else {
            folded.count = static_cast<std::size_t>(count);
        }
    }
    return length;
}

}  // namespace

bool is_utf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        if ((bytes[at] & 0x80) == 0) {
            ++at;
            continue;
        }
        utf8proc_int32_t code_point = 0;
        const auto length = utf8proc_iterate(
            bytes_of(bytes) + at, static_cast<utf8proc_ssize_t>(bytes.size() - at), &code_point);
        if (length <= 0) {
            return false;
        }
        at += static_cast<std::size_t>(length);
    }
    return true;
}

std::string in_nfc(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
        return std::string(text);  // ASCII is its own normal form
    }
    return mapped(text, UTF8PROC_COMPOSE);
}

std::string case_folded(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
        std::string folded(text);
        for (char& c : folded) {
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
        }
        return folded;
    }
    return mapped(text, UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
}

std::string in_capitals(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
        std::string capitals(text);
        for (char& c : capitals) {
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
        }
        return capitals;
    }
    std::string capitals;
    capitals.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        utf8proc_int32_t code_point = 0;
        at += decode(text, at, code_point);
        utf8proc_uint8_t encoded[4];
        const auto length = utf8proc_encode_char(utf8proc_toupper(code_point), encoded);
        capitals.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
    }
    return in_nfc(capitals);
}

std::size_t text_width(std::string_view text) {
    // Printable ASCII is a column a character, each its own cluster.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; })) {
        return text.size();
    }
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = console::grapheme_length(text, at);
        std::size_t widest = 0;
        for (std::size_t inside = at; inside < at + length;) {
            utf8proc_int32_t code_point = 0;
            inside += decode(text, inside, code_point);
            widest = std::max(widest, columns_of(code_point));
        }
        width += widest;
        at += length;
    }
    return width;
}

std::size_t code_point_count(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::size_t bytes_within_width(std::string_view text, std::size_t columns) {
    // Printable ASCII to a byte past the cut: a column a byte, and the byte
    // after the cut starts a cluster of its own.
    const std::string_view reach = text.substr(0, columns + 1);
    if (std::all_of(reach.begin(), reach.end(), [](char c) { return c >= ' ' && c <= '~'; })) {
        return std::min(text.size(), columns);
    }
    std::size_t width = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = console::grapheme_length(text, at);
        const std::size_t cluster_width = text_width(text.substr(at, length));
        if (width + cluster_width > columns) {
            break;
        }
        width += cluster_width;
        at += length;
    }
    return at;
}

std::string fitted_to_width(std::string_view text, std::size_t columns) {
    std::string fitted(text.substr(0, bytes_within_width(text, columns)));
    fitted.append(columns - std::min(columns, text_width(fitted)), ' ');
    return fitted;
}

bool cluster_breaks(char32_t previous, char32_t next, std::int32_t& state) {
    return utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                            static_cast<utf8proc_int32_t>(next), &state);
}

std::optional<Occurrence> find_occurrence(std::string_view text, std::string_view phrase,
                                          bool match_case, std::size_t from) {
    const bool fold = !match_case;
    // The text is in NFC; the phrase may have been typed another way.
    const std::string normal = in_nfc(phrase);
    std::vector<utf8proc_int32_t> needle;
    Folded folded;
    for (std::size_t at = 0; at < normal.size();) {
        at += fold_at(normal, at, fold, folded);
        needle.insert(needle.end(), folded.code_points.begin(),
                      folded.code_points.begin() + static_cast<std::ptrdiff_t>(folded.count));
    }
    // Each character a possible start; the phrase must end where a character
    // ends, not inside one's folding.
    std::size_t start_length = 0;
    if (needle.empty()) {
        return Occurrence{from, from};
    }
    const utf8proc_int32_t first = needle.front();
    for (std::size_t start = from; start < text.size(); start += start_length) {
        // An ASCII letter that cannot begin the phrase is passed at once (a
        // character beyond ASCII may still fold to what begins it).
        const auto byte = static_cast<unsigned char>(text[start]);
        if (byte < 0x80) {
            const int folded_byte = fold && byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
            if (folded_byte != first) {
                start_length = 1;
                continue;
            }
        }
        std::size_t matched = 0;
        std::size_t at = start;
        bool fails = false;
        start_length = 0;
        while (matched < needle.size() && at < text.size() && !fails) {
            const std::size_t length = fold_at(text, at, fold, folded);
            start_length = start_length == 0 ? length : start_length;
            for (std::size_t i = 0; i < folded.count && !fails; ++i) {
                fails = matched == needle.size() || folded.code_points[i] != needle[matched++];
            }
            at += length;
        }
        if (start_length == 0) {
            start_length = 1;
        }
        if (!fails && matched == needle.size()) {
            return Occurrence{start, at};
        }
    }
    return std::nullopt;
}

std::size_t find_phrase(std::string_view text, std::string_view phrase, bool match_case,
                        std::size_t from) {
    const auto found = find_occurrence(text, phrase, match_case, from);
    return found ? found->begin : std::string_view::npos;
}

}  // namespace tracker
