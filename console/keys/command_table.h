#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace console {

// A command's key as a table writes it: by its scan code (a key without a
// character of its own, or Alt with a letter) or by its character. Each
// program has its own rule for which keys typed match it.
struct CommandKey {
    std::uint8_t scan_code = 0;
    std::uint8_t character = 0;
};

// One command of a screen's table: its key, the key's name as the key line,
// the menus and the help show it (empty for none), the menu it is on and its
// entry there (the letter after `&` marked; empty when it is on no menu), what
// the help says of it, and what it does. Keys, key line, menus and help all
// read the one table.
template <typename Run, typename Menu = int>
struct Command {
    CommandKey key;
    std::string_view key_name;
    Menu menu{};
    std::string_view menu_entry;
    std::string_view help;
    Run run{};
};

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
