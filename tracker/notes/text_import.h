#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace tracker {

// Why a text cannot become notes: the first offending line, counted from 1.
struct ImportRefusal {
    std::size_t line = 0;
    std::string reason;
};

// The bytes of a text file as notes: UTF-8 when the whole file is (a byte
// order mark left out), code page 437 otherwise. Line ends of any kind
// become hard returns, tabs become blanks to the next column of eight, and a
// DOS end-of-file mark at the very end is dropped. A character without a code
// page 437 form, or a control character, refuses the whole text.
std::variant<std::string, ImportRefusal> text_as_notes(std::string_view bytes);

// Notes as a UTF-8 text file: hard returns as '\n'.
std::string notes_as_utf8(std::string_view notes);

}  // namespace tracker
