#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tracker/view/filter_spec.h"

namespace tracker {

inline constexpr std::size_t max_saved_filters = 20;
inline constexpr std::size_t max_filter_name_length = 24;

// A filter kept under a name, called back by its key: a digit or a capital
// letter (a small letter typed finds the capital).
struct SavedFilter {
    char key = 'A';
    std::string name;  // UTF-8
    FilterSpec filter;

    friend bool operator==(const SavedFilter&, const SavedFilter&) = default;
};

enum class SavedFilterRefusal {
    bad_key,      // not a letter or digit
    no_such_key,  // nothing saved under the key (rename, remove)
    empty_name,
    long_name,
    name_taken,  // another saved filter has the name, capitals aside
    full,        // twenty saved, and the key is a new one
};

// The message row's words for a refusal.
std::string_view refusal_message(SavedFilterRefusal refusal);

// The saved filters of one task file, in the order of their keys.
class SavedFilters {
public:
    const std::vector<SavedFilter>& entries() const { return entries_; }

    const SavedFilter* find(char key) const;
    // The saved filter equal to `filter`, if one is.
    const SavedFilter* find(const FilterSpec& filter) const;
    // The first digit or letter that holds nothing, 1 to 9, 0, then A to Z.
    std::optional<char> free_key() const;

    // Saves under the key, in place of what the key held.
    std::optional<SavedFilterRefusal> save(char key, std::string name, const FilterSpec& filter);
    std::optional<SavedFilterRefusal> rename(char key, std::string name);
    std::optional<SavedFilterRefusal> remove(char key);

    // One line a filter, "KEY:NAME:FILTER", as the task file keeps them. An
    // entry that does not read as one is left out.
    std::string to_text() const;
    static SavedFilters from_text(std::string_view text);

private:
    std::optional<SavedFilterRefusal> check_name(char key, const std::string& name) const;

    std::vector<SavedFilter> entries_;
};

// The key a typed byte stands for: the letter in capitals, or the digit.
std::optional<char> saved_filter_key(char typed);

}  // namespace tracker
