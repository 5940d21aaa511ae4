/*
 * Holds the saved filters sorted by key rank, with no key twice, and turns them into text and
 * back. Typed keys pass through saved_filter_key, and new entries, read from text or given by a
 * caller, go in through save, which checks key, name and number. The pointers that find returns
 * lead into the vector itself, so a later save or remove can leave them dangling.
 */
#include "tracker/view/saved_filters.h"

#include <algorithm>
#include <utility>

#include "tracker/rules/unicode_text.h"
#include "tracker/view/spec_text.h"

namespace tracker {

namespace {

// Digits first, as the keys nearest the function keys.
int key_rank(char key) {
    // Ranks run '1' to '9' as 0 to 8, '0' as 9 and 'A' to 'Z' as 10 to 35. This holds only for
    // keys that saved_filter_key has already let through.
    if (key >= '1' && key <= '9') {
        return key - '1';
    }
    if (key == '0') {
        return 9;
    }
    return 10 + (key - 'A');
}

}  // namespace

std::optional<char> saved_filter_key(char typed) {
    if ((typed >= '0' && typed <= '9') || (typed >= 'A' && typed <= 'Z')) {
        return typed;
    }
    if (typed >= 'a' && typed <= 'z') {
        return static_cast<char>(typed - 'a' + 'A');
    }
    return std::nullopt;
}

std::string_view refusal_message(SavedFilterRefusal refusal) {
    switch (refusal) {
        case SavedFilterRefusal::bad_key:
            return "A saved filter is called back by a letter or a digit";
        case SavedFilterRefusal::no_such_key:
            return "No filter is saved under that key";
        case SavedFilterRefusal::empty_name:
            return "Give the filter a name";
        case SavedFilterRefusal::long_name:
            return "A filter's name is at most 24 characters";
        case SavedFilterRefusal::name_taken:
            return "Another saved filter has that name";
        case SavedFilterRefusal::full:
            return "Twenty filters are saved: delete one first";
    }
    return "";
}

// A byte that is no key gives an empty optional, which equals no entry's key, so the answer is
// null without a check of its own.
const SavedFilter* SavedFilters::find(char key) const {
    const auto wanted = saved_filter_key(key);
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const SavedFilter& entry) { return entry.key == wanted; });
    return found == entries_.end() ? nullptr : &*found;
}

const SavedFilter* SavedFilters::find(const FilterSpec& filter) const {
    // save stores filters normalized, so the one asked for has to be normalized too before the two
    // can compare equal.
    const FilterSpec wanted = normalized(filter);
    const auto found =
        std::find_if(entries_.begin(), entries_.end(),
                     [&](const SavedFilter& entry) { return entry.filter == wanted; });
    return found == entries_.end() ? nullptr : &*found;
}

std::optional<char> SavedFilters::free_key() const {
    if (entries_.size() >= max_saved_filters) {
        return std::nullopt;
    }
    // Fewer than twenty entries cannot fill these 36 keys, so the loop comes upon a free one.
    for (const char key : std::string_view("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        if (find(key) == nullptr) {
            return key;
        }
    }
    return std::nullopt;
}

std::optional<SavedFilterRefusal> SavedFilters::check_name(char key,
                                                           const std::string& name) const {
    if (name.empty()) {
        return SavedFilterRefusal::empty_name;
    }
    if (name.size() > max_filter_name_length) {
        return SavedFilterRefusal::long_name;
    }
    // The entry under the same key is left out of the comparison, so a filter can be saved again
    // under its own name or have only its capitals changed. With "House" under A, "HOUSE" is
    // accepted for A and refused for B.
    const bool taken = std::any_of(entries_.begin(), entries_.end(), [&](const SavedFilter& entry) {
        return entry.key != key && case_folded(entry.name) == case_folded(name);
    });
    if (taken) {
        return SavedFilterRefusal::name_taken;
    }
    return std::nullopt;
}

std::optional<SavedFilterRefusal> SavedFilters::save(char typed_key, std::string name,
                                                     const FilterSpec& filter) {
    const auto key = saved_filter_key(typed_key);
    if (!key) {
        return SavedFilterRefusal::bad_key;
    }
    if (const auto refusal = check_name(*key, name)) {
        return refusal;
    }
    SavedFilter entry{*key, std::move(name), normalized(filter)};
    // Finds either the entry that has this key or the place where a new one keeps the vector
    // sorted. It must compare by key_rank: in plain character order '0' would come before '1'.
    const auto place = std::lower_bound(
        entries_.begin(), entries_.end(), *key,
        [](const SavedFilter& kept, char wanted) { return key_rank(kept.key) < key_rank(wanted); });
    if (place != entries_.end() && place->key == *key) {
        *place = std::move(entry);
        return std::nullopt;
    }
    // Asked only once a replacement is ruled out, so a full set can still have one of its filters
    // overwritten.
    if (entries_.size() >= max_saved_filters) {
        return SavedFilterRefusal::full;
    }
    entries_.insert(place, std::move(entry));
    return std::nullopt;
}

std::optional<SavedFilterRefusal> SavedFilters::rename(char typed_key, std::string name) {
    const SavedFilter* entry = find(typed_key);
    if (entry == nullptr) {
        return SavedFilterRefusal::no_such_key;
    }
    if (const auto refusal = check_name(entry->key, name)) {
        return refusal;
    }
    // find gives a pointer to a const entry; its distance from the start of the vector yields an
    // iterator that can be written through. The key stays as it was, so the order holds.
    const auto position = entries_.begin() + (entry - entries_.data());
    position->name = std::move(name);
    return std::nullopt;
}

std::optional<SavedFilterRefusal> SavedFilters::remove(char typed_key) {
    const SavedFilter* entry = find(typed_key);
    if (entry == nullptr) {
        return SavedFilterRefusal::no_such_key;
    }
    entries_.erase(entries_.begin() + (entry - entries_.data()));
    return std::nullopt;
}

std::string SavedFilters::to_text() const {
    std::string text;
    for (const SavedFilter& entry : entries_) {
        text += entry.key;
        // Escaping turns a colon or line break in the name into a % code, so the colons and the
        // line end written here remain the only separators around it.
        text += ':' + escape_setting_value(entry.name) + ':' + filter_to_text(entry.filter) + '\n';
    }
    return text;
}

SavedFilters SavedFilters::from_text(std::string_view text) {
    SavedFilters saved;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The line is taken off before it is judged, so the loop moves on even when the line is
        // skipped. A last line without a line break uses up the rest.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // The search starts after the key and its colon. In "A:House:status=open" the second colon
        // is at 7, so the name is the 5 bytes from 2 and the filter starts at 8.
        const std::size_t second_colon = line.find(':', 2);
        if (line.size() < 3 || line[1] != ':' || second_colon == std::string_view::npos) {
            continue;
        }
        const auto name = unescape_setting_value(line.substr(2, second_colon - 2));
        const auto filter = filter_from_text(line.substr(second_colon + 1));
        // The first line for a key wins, where save alone would let a later one replace it. An
        // entry that save refuses is dropped without notice.
        if (name && filter && saved.find(line[0]) == nullptr) {
            saved.save(line[0], *name, *filter);
        }
    }
    return saved;
}

}  // namespace tracker
