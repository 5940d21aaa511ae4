#include "viewer/main_loop.h"

#include "viewer/command_table.h"
#include "viewer/line_renderer.h"
#include "viewer/status_row.h"
#include "viewer/window.h"

namespace viewer {

namespace {

// Applies the document's opening colour, if its text opens with one.
void apply_opening_colour(Viewer& viewer) {
    const std::uint8_t* text = viewer.image.document_text;
    if (text[0] == '~') {
        parse_colour_escape(viewer.state, text + 1);
    }
}

}  // namespace

ReEntry resume_at(Viewer& viewer, ReEntry point) {
    switch (point) {
        case ReEntry::recolour_and_redraw:
            apply_opening_colour(viewer);
            [[fallthrough]];
        case ReEntry::full_redraw:
            window_clear_and_banner(viewer);
            page_draw(viewer);
            [[fallthrough]];
        case ReEntry::status_only:
            if (viewer.state.status_notice.empty()) {
                status_row_draw(viewer);
            } else {
                status_notice_draw(viewer, viewer.state.status_notice);
            }
            [[fallthrough]];
        case ReEntry::key_only: {
            const Command& command = key_reader(viewer);
            if (!viewer.state.status_notice.empty()) {
                // The notice has been seen: Row and Col come back before the key acts.
                viewer.state.status_notice.clear();
                status_row_draw(viewer);
            }
            return command.run.handler(viewer, command.run.section_character);
        }
        case ReEntry::quit:  // the loop ends before resuming here
            break;
    }
    return ReEntry::quit;
}

void run_viewer(Viewer& viewer) {
    viewer.state.top_line = 0;
    ReEntry point = ReEntry::recolour_and_redraw;
    while (point != ReEntry::quit) {
        point = resume_at(viewer, point);
    }
    viewer.console.terminate();
}

}  // namespace viewer
