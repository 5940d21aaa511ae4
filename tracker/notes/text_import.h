#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tracker {

// Why a text cannot become notes: the first offending line, counted from 1.
struct ImportRefusal {
    std::size_t line = 0;
    std::string reason;
};

// The bytes of a UTF-8 text file as notes (UTF-8 in NFC, a byte order mark
// left out). Line ends of any kind become '\n', tabs become blanks to the
// next column of eight, and a DOS end-of-file mark at the very end is
// dropped. Bytes that are not UTF-8, or a control character, refuse the
// whole text, naming the first such line.
std::variant<std::string, ImportRefusal> text_as_notes(std::string_view bytes);

// The first line (from 1) that takes `notes` (UTF-8, '\n' for a hard return)
// past the limit of a task's notes, 65,536 characters; nothing when they fit.
std::optional<std::size_t> line_past_limit(std::string_view notes);

// The notes editor's text (code page 437) as a UTF-8 text file: hard returns
// as '\n'.
std::string notes_as_utf8(std::string_view notes);

}  // namespace tracker
