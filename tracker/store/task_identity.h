#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tracker/store/task.h"

namespace tracker {

// A task without an identity of its own is known to other programs by its id
// and creation time, which no other task of any file shares: as
// "ID-CREATED@taskwright", or, for programs that want a UUID, as one of
// version 8 holding the same two numbers.
std::string made_uid(TaskId id, std::int64_t created);
std::string made_uuid(TaskId id, std::int64_t created);

struct MadeIdentity {
    TaskId id = 0;
    std::int64_t created = 0;
};
// The id and creation time in an identity of either form.
std::optional<MadeIdentity> made_identity_in(std::string_view uid);

// True for "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in hex digits.
bool is_uuid(std::string_view text);

}  // namespace tracker
