#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/modal_loop.h"
#include "tracker/screens/palette.h"

namespace tracker {

// What F1 shows of a form: its window's title and the lines, made when asked.
struct FormHelp {
    std::string_view title;
    std::vector<std::string> (*lines)();
};

// Enter and F1 as every form takes them, after its own Esc. Enter closes the
// form when `take` takes what it holds (false keeps it open, having said
// why); F1 shows the form's keys; any other key is the form's own, for
// `act_on`.
console::Modal on_form_key(console::Console& console, const Palette& palette, console::Key key,
                           const FormHelp& help, const std::function<bool()>& take,
                           const std::function<void(console::Key)>& act_on);

}  // namespace tracker
