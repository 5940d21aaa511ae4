#pragma once

#include "console/forms/field_editor.h"
#include "viewer/viewer.h"

namespace viewer {

using console::EndingKey;

// Edits `field` in place from the cursor's cell onward until Enter or Escape,
// with the viewer's one insert flag. Escape empties the field; the field
// stays drawn and the caller redraws.
inline EndingKey field_editor(Viewer& viewer, PromptField& field) {
    return console::edit_prompt_field(viewer.console, field, viewer.state.insert_mode,
                                      field_attribute);
}

}  // namespace viewer
