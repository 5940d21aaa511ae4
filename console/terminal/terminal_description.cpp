#include "console/terminal/terminal_description.h"

#include <curses.h>
#include <term.h>

namespace console {

bool erase_fills_with_background(const char* term) {
    if (term == nullptr || *term == '\0') {
        return false;
    }
    // The entry is loaded beside whatever terminal the process already set
    // up, and dropped again.
    TERMINAL* const previous = cur_term;
    int error = 0;
    if (setupterm(term, -1, &error) != OK) {
        set_curterm(previous);
        return false;
    }
    const bool fills = tigetflag(const_cast<char*>("bce")) > 0;
    del_curterm(cur_term);
    set_curterm(previous);
    return fills;
}

}  // namespace console
