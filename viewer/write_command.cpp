#include "viewer/write_command.h"

#include <optional>

#include "viewer/field_editor.h"
#include "viewer/window.h"

namespace viewer {

namespace {

constexpr char write_message[] =
    "  If you want to write to a file enter the file name.\r\n"
    "  If you want to print the file enter LPT1 or LPT2\r\n\n"
    "  ENTER: $";

}  // namespace

ReEntry write_command(Viewer& viewer) {
    window_clear_and_banner(viewer);
    viewer.console.set_cursor(2, 0);
    viewer.console.print_dollar_string(reinterpret_cast<const std::uint8_t*>(write_message));
    PromptField& field = viewer.state.target_field;
    if (field_editor(viewer, field) != EndingKey::enter) {
        return ReEntry::full_redraw;
    }
    // The name goes to the system exactly as typed; the terminator byte ends
    // a name that fills the field.
    const char* name = field.c_str();
    std::optional<console::Handle> handle = viewer.console.create_file(name);
    if (!handle) {
        handle = viewer.console.open_file_rw(name);
    }
    if (!handle) {
        return ReEntry::full_redraw;
    }
    viewer.console.write_bytes(*handle, viewer.image.document_text, viewer.image.document_length);
    // A target that was opened but did not get the document whole must not
    // look like one that did.
    if (const console::WriteFailure failure = viewer.console.close_file(*handle)) {
        viewer.state.status_notice = "Not written: " + *failure;
    }
    return ReEntry::full_redraw;
}

}  // namespace viewer
