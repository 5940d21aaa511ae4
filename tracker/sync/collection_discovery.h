#pragma once

#include <string>
#include <vector>

#include "tracker/sync/http_client.h"

namespace tracker {

struct TaskCollection {
    std::string url;
    std::string name;
};

// The collections that can hold tasks (VTODO) reachable from `url`: the
// collection itself when it is one; else those of the calendar home of the
// user's principal, found from the address or from the server's
// /.well-known/caldav. Throws SyncError when the server refuses.
std::vector<TaskCollection> find_task_collections(HttpClient& client, const std::string& url);

}  // namespace tracker
