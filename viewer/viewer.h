#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/forms/prompt_field.h"
#include "viewer/document/image.h"
#include "viewer/status_template.h"

namespace viewer {

using console::PromptField;

inline constexpr int banner_row = 0;
inline constexpr int window_top = 1;
inline constexpr int window_bottom = 23;
inline constexpr int window_rows = window_bottom - window_top + 1;
inline constexpr int status_row = 24;
inline constexpr int last_column = 79;

inline constexpr std::uint8_t normal_attribute = 0x07;
inline constexpr std::uint8_t bright_attribute = 0x0F;  // banner and status rows
inline constexpr std::uint8_t field_attribute = 0x70;

// Everything the viewer keeps for the whole run.
struct ViewerState {
    std::int16_t top_line = 0;
    std::int16_t column_offset = 0;
    std::int16_t render_row = 0;
    std::uint8_t current_attribute = normal_attribute;

    StatusTemplate status_template = initial_status_template();

    PromptField search_field{63};
    std::uint16_t search_length = 0;
    PromptField line_field{4};
    PromptField target_field{64};
    bool insert_mode = false;

    // Shown on the status row in place of Row and Col until the next key.
    std::string status_notice;
};

struct Viewer {
    console::Console& console;
    const document::Image& image;
    const document::Banner& banner;
    ViewerState state{};
};

// Where the main loop resumes after a command. Each point runs on into the
// next one down: recolour and redraw, full redraw, status only, key only.
enum class ReEntry { recolour_and_redraw, full_redraw, status_only, key_only, quit };

}  // namespace viewer
