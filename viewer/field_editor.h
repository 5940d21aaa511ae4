#pragma once

#include "prompt_field.h"
#include "viewer.h"

namespace viewer {

enum class EndingKey { enter, escape };

// Edits `field` in place from the cursor's cell onward until Enter or Escape.
// Escape empties the field; the field stays drawn and the caller redraws.
EndingKey field_editor(Viewer& viewer, PromptField& field);

}  // namespace viewer
