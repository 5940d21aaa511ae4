/*
 * Asks for a line number and turns it into the 0-based top_line. Cancelled, empty, malformed or
 * too large input leaves top_line as it was, and every path asks for a full redraw.
 */
#include "viewer/go_to_line.h"

#include "viewer/status_prompt.h"

namespace viewer {

namespace {

// A carriage return, the label, and blanks to column 78 of the status row.
constexpr char line_number_prompt[] =
    "\rEnter line number:                                                             ";
static_assert(sizeof line_number_prompt == 81);

// The label fills columns 0 to 17 and one blank follows it.
constexpr int line_field_column = 19;

bool is_digit(std::uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

}  // namespace

std::optional<int> parse_line_number(const PromptField& field) {
    std::size_t i = 0;
    while (i < field.capacity && field.bytes[i] == ' ') {
        ++i;
    }
    int number = 0;
    int digits = 0;
    for (; i < field.capacity && is_digit(field.bytes[i]); ++i, ++digits) {
        number = number * 10 + (field.bytes[i] - '0');
    }
    // A field of blanks alone ends here.
    if (digits == 0) {
        return std::nullopt;
    }
    // "  42 x" gives 42, since the blank ends the number, while "42x" is refused.
    if (i < field.capacity && field.bytes[i] != 0 && field.bytes[i] != ' ') {
        return std::nullopt;
    }
    return number;
}

ReEntry go_to_line(Viewer& viewer) {
    PromptField& field = viewer.state.line_field;
    if (prompt_on_status_row(viewer, line_number_prompt, line_field_column, field) !=
            EndingKey::enter ||
        field.bytes[0] == 0) {
        return ReEntry::full_redraw;
    }
    const std::optional<int> number = parse_line_number(field);
    if (!number || *number > viewer.image.lines()) {
        return ReEntry::full_redraw;
    }
    // 42 gives top_line 41, while 0 and 1 both give 0. There is no clamp, so the last line can
    // become the top one.
    viewer.state.top_line = static_cast<std::int16_t>(*number == 0 ? 0 : *number - 1);
    return ReEntry::full_redraw;
}

}  // namespace viewer
