/*
 * Sorts a form's keys three ways: Enter closes the form only if take returns true, F1 opens the
 * help window, and other keys go to act_on; after these two the form stays open.
 */
#include "tracker/screens/form_keys.h"

#include "tracker/screens/questions.h"

namespace tracker {

console::Modal on_form_key(console::Console& console, const Palette& palette, console::Key key,
                           const FormHelp& help, const std::function<bool()>& take,
                           const std::function<void(console::Key)>& act_on) {
    if (key.character == console::character::enter) {
        return take() ? console::Modal::close : console::Modal::stay;
    }
    if (key.character == 0 && key.scan_code == console::scan::f1) {
        show_lines(console, palette, help.title, help.lines());
    } else {
        act_on(key);
    }
    return console::Modal::stay;
}

}  // namespace tracker
