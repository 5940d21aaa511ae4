#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/forms/text_field.h"
#include "tracker/dates/date.h"
#include "tracker/screens/palette.h"
#include "tracker/store/task.h"

namespace tracker {

// The form's fields, in their order on the form.
enum class FormField { text, priority, category, due, repeat, done };
inline constexpr std::size_t form_field_count = 6;

// What the fields hold, as typed.
using FormValues = std::array<std::string, form_field_count>;

FormValues form_values(const Task& task, DateFormat format);

// The fields read into a task, or the first field that is wrong and why.
struct FormCheck {
    std::optional<Task> task;
    FormField wrong_field = FormField::text;
    std::string message;
};
FormCheck check_form(const FormValues& values, const Task& base, Date today, DateFormat format);

// The categories in use that begin with `typed` (ignoring case); all of them
// for an empty text.
std::vector<std::string> offered_categories(const std::vector<std::string>& in_use,
                                            std::string_view typed);

struct FormSetting {
    console::Console& console;
    const Palette& palette;
    Date today;
    DateFormat format;
    const std::vector<std::string>& categories;  // in use, in capitals
    console::FieldState& field_state;
};

// Stores the task the form holds when Enter is pressed: nothing when it is
// stored, else why not.
using FormStore = std::function<std::optional<std::string>(const Task&)>;

// The task form over the screen, filled from `task`: the task as stored by
// `store` with Enter, or nothing when the user left it with Esc. Where
// `store` says why it could not store, the form stays open with what was
// typed and shows why.
std::optional<Task> run_task_form(const FormSetting& setting, const Task& task,
                                  std::string_view title, const FormStore& store);

}  // namespace tracker
