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

// The bytes of a text file as notes: UTF-8 when the whole file is (a byte
// order mark left out), code page 437 otherwise. Line ends of any kind
// become hard returns, tabs become blanks to the next column of eight, and a
// DOS end-of-file mark at the very end is dropped. A character without a code
// page 437 form, or a control character, refuses the whole text.
std::variant<std::string, ImportRefusal> text_as_notes(std::string_view bytes);

// The first line (from 1) that takes `notes` ('\n' for a hard return) past
// the limit of a task's notes, counted as the task file counts them; nothing
// when they fit.
std::optional<std::size_t> line_past_limit(std::string_view notes);

// Notes as a UTF-8 text file: hard returns as '\n'.
std::string notes_as_utf8(std::string_view notes);

}  // namespace tracker
