/*
 * Strips each line's ending and a leading byte-order mark, and throws BrokenFile on a failed read
 * or bad UTF-8.
 */
#include "tracker/exchange/line_input.h"

#include "tracker/exchange/exchanged_tasks.h"
#include "tracker/exchange/task_fields.h"

namespace tracker {

bool LineInput::next(std::string& line) {
    if (!std::getline(in_, line)) {
        // getline() fails alike at the end and on a read error; bad() tells them apart.
        if (in_.bad()) {
            throw BrokenFile{{number_ + 1, "the file could not be read on"}};
        }
        return false;
    }
    ++number_;
    if (number_ == 1 && line.starts_with("\xEF\xBB\xBF")) {
        line.erase(0, 3);
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (!is_utf8(line)) {
        throw BrokenFile{{number_, "bytes that are not UTF-8"}};
    }
    return true;
}

}  // namespace tracker
