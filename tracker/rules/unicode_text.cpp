#include "rules/unicode_text.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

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

// The folded code points of `text`, each with the byte where its source
// character starts.
struct FoldedText {
    std::vector<utf8proc_int32_t> code_points;
    std::vector<std::size_t> origins;
};

FoldedText folded_code_points(std::string_view text, std::size_t from, bool fold) {
    FoldedText folded;
    for (std::size_t at = from; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {  // ASCII folds A to Z alone
            folded.code_points.push_back(fold && byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A')
                                                                            : byte);
            folded.origins.push_back(at++);
            continue;
        }
        utf8proc_int32_t code_point = 0;
        const std::size_t length = decode(text, at, code_point);
        utf8proc_int32_t buffer[8];
        utf8proc_ssize_t count = 1;
        buffer[0] = code_point;
        if (fold) {
            int boundary = 0;
            count = utf8proc_decompose_char(code_point, buffer, 8, UTF8PROC_CASEFOLD, &boundary);
            if (count < 1 || count > 8) {
                buffer[0] = code_point;
                count = 1;
            }
        }
        for (utf8proc_ssize_t i = 0; i < count; ++i) {
            folded.code_points.push_back(buffer[i]);
            folded.origins.push_back(i == 0 ? at : std::string_view::npos);
        }
        at += length;
    }
    return folded;
}

}  // namespace

bool is_utf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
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

std::size_t cluster_length(std::string_view text, std::size_t at) {
    utf8proc_int32_t first = 0;
    std::size_t end = at + decode(text, at, first);
    utf8proc_int32_t state = 0;
    utf8proc_int32_t previous = first;
    while (end < text.size()) {
        utf8proc_int32_t next = 0;
        const std::size_t length = decode(text, end, next);
        if (utf8proc_grapheme_break_stateful(previous, next, &state)) {
            break;
        }
        previous = next;
        end += length;
    }
    return end - at;
}

std::size_t text_width(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = cluster_length(text, at);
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
    std::size_t width = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = cluster_length(text, at);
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
    if (phrase.empty()) {
        return Occurrence{from, from};
    }
    const FoldedText haystack = folded_code_points(text, from, !match_case);
    const FoldedText needle = folded_code_points(phrase, 0, !match_case);
    const auto& points = haystack.code_points;
    auto at = points.begin();
    while (true) {
        at = std::search(at, points.end(), needle.code_points.begin(), needle.code_points.end());
        if (at == points.end()) {
            return std::nullopt;
        }
        const auto index = static_cast<std::size_t>(at - points.begin());
        const std::size_t after = index + needle.code_points.size();
        const std::size_t end = after == points.size() ? text.size() : haystack.origins[after];
        if (haystack.origins[index] != std::string_view::npos && end != std::string_view::npos) {
            return Occurrence{haystack.origins[index], end};
        }
        ++at;
    }
}

std::size_t find_phrase(std::string_view text, std::string_view phrase, bool match_case,
                        std::size_t from) {
    const auto found = find_occurrence(text, phrase, match_case, from);
    return found ? found->begin : std::string_view::npos;
}

}  // namespace tracker
