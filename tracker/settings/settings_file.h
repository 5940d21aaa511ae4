#pragma once

#include <optional>
#include <string>

#include "tracker/settings/settings_text.h"

namespace tracker {

// $XDG_CONFIG_HOME/taskwright/settings, with ~/.config when that is unset
// (or not an absolute path); nothing when neither place is known.
std::optional<std::string> settings_path(const char* config_home, const char* home);
std::optional<std::string> settings_path();  // from this process's environment

// The settings kept at `path`; the defaults when there is no file yet. A
// file that cannot be read is one problem, on line 0.
ReadSettings load_settings(const std::string& path);

// Writes the whole file or leaves the old one: nothing on success, else
// why not. The folder is made if missing; the file is the user's alone. An
// old file that cannot be read whole is first kept aside, its name put in
// `kept_as`; where it cannot be, nothing is written.
std::optional<std::string> save_settings(const Settings& settings, const std::string& path,
                                         std::string* kept_as = nullptr);

}  // namespace tracker
