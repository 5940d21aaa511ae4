#pragma once

#include <span>
#include <string_view>

namespace console {

// One label of a key line: a key's name and, in a word or two, what it does.
struct KeyLabel {
    std::string_view key_name;
    std::string_view label;
};

// The label covering `column` of a key line whose labels stand one after
// another from its first column, each as its key's name, a blank, its label
// and a blank; nothing past the last.
inline const KeyLabel* key_label_at(std::span<const KeyLabel> labels, int column) {
    int start = 0;
    for (const KeyLabel& label : labels) {
        const int end = start + static_cast<int>(label.key_name.size() + label.label.size()) + 2;
        if (column >= start && column < end) {
            return &label;
        }
        start = end;
    }
    return nullptr;
}

}  // namespace console
