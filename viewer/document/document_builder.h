#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "viewer/document/image.h"

namespace document {

enum class Encoding { utf8, cp437 };

// A finding about the prepared text, with its 1-based line and column.
struct Diagnostic {
    std::string file;
    int line = 0;
    int column = 0;
    std::string reason;

    // "FILE:LINE:COLUMN: SEVERITY: REASON"
    std::string format(std::string_view severity) const;
};

// An image built from a prepared text; it owns the bytes that `image()` points at.
struct BuiltDocument {
    std::vector<std::uint8_t> text;
    std::vector<std::uint16_t> line_table;
    std::vector<Diagnostic> warnings;

    Image image() const;
};

inline constexpr std::size_t max_document_length = 65535;
// The viewer keeps positions within a line as signed 16-bit numbers.
inline constexpr std::size_t max_line_length = 32767;

// The longest prepared text that could still fit the image: every byte of the
// image takes at least one byte of text, or, in UTF-8, at most four, after a
// three-byte byte order mark. A longer text is refused unread.
constexpr std::size_t max_text_length(Encoding encoding) {
    return encoding == Encoding::cp437 ? max_document_length : 3 + 4 * max_document_length;
}

// Turns a prepared text into the document image: code page 437 bytes, every
// line ended by CR LF, and the table of line starts. Refuses a text that
// would break the image's contract.
std::variant<BuiltDocument, Diagnostic> build_document(std::string_view input, Encoding encoding,
                                                       std::string_view file_name);

// Centres a one-line notice of at most 80 characters in the 80 banner bytes,
// with NUL bytes on both sides (the left side taking the smaller half).
std::variant<Banner, Diagnostic> build_banner(std::string_view input, std::string_view file_name);

}  // namespace document
