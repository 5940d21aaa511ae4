#pragma once

#include "tracker/sync/http_client.h"
#include "tracker/sync/sync_settings.h"

namespace tracker {

// The user and the password for the server: the password is the first line
// the user's password command writes, or libcurl reads it from ~/.netrc,
// refused when other users can read that file. Throws SyncError, whose
// message never holds the password.
void add_credentials(const SyncSettings& settings, HttpOptions& options);

}  // namespace tracker
