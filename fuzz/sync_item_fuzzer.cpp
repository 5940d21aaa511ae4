// Bytes read as a task's item from a calendar server: when it holds a task,
// Taskwright's fields written into it read back as written, and writing the
// fields it already holds leaves the item as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tracker/sync/task_component.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos) {
        return 0;  // libical reads C strings
    }
    const auto item = tracker::read_item(text);
    if (!item) {
        return 0;
    }
    if (tracker::item_with(text, item->fields, 0, 0) != text) {
        std::abort();
    }
    tracker::TaskwrightFields changed;
    changed.text = "Changed by the fuzzer";
    changed.priority = item->fields.priority % 9 + 1;
    changed.category = item->fields.category == "FUZZ" ? "" : "FUZZ";
    changed.due = tracker::Date{2030, 1, 2};
    changed.done = item->fields.done ? std::nullopt : std::optional(tracker::Date{2029, 5, 6});
    changed.notes = "First line\nsecond line";
    const auto again = tracker::read_item(tracker::item_with(text, changed, 0, 0));
    if (!again || again->fields != changed) {
        std::abort();
    }
    return 0;
}
