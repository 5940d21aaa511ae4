/*
 * Prints the prompt from wherever the cursor stands, so it must already be on the status row, then
 * edits the field there.
 */
#include "viewer/status_prompt.h"

namespace viewer {

EndingKey prompt_on_status_row(Viewer& viewer, const char* prompt, int field_column,
                               PromptField& field) {
    for (const char* p = prompt; *p != 0; ++p) {
        viewer.console.teletype(static_cast<std::uint8_t>(*p));
    }
    viewer.console.set_cursor(status_row, field_column);
    return field_editor(viewer, field);
}

}  // namespace viewer
