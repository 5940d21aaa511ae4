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

// A text file read into the notes: UTF-8 when the whole file is, else code
// page 437, as files were written before UTF-8 (every byte a character), and
// then as text_as_notes(). `code_page_437` tells which it was read as.
std::variant<std::string, ImportRefusal> file_as_notes(std::string_view bytes, bool& code_page_437);

}  // namespace tracker
