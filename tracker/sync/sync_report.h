#pragma once

#include <cstdint>
#include <string>

namespace tracker {

// What a sync did.
struct SyncReport {
    int sent = 0;           // tasks written to the server, new or changed
    int received = 0;       // tasks added or changed here from the server
    int merged = 0;         // tasks changed on both sides
    int conflicts = 0;      // fields changed on both sides, the other value kept in the notes
    int deleted_here = 0;   // tasks deleted here because the server deleted them
    int deleted_there = 0;  // deletions made here sent to the server
    int left = 0;           // tasks changed here during the sync, left for the next one
    std::int64_t requests = 0;
    double seconds = 0;
};

// "Sent 2, received 1, merged 1 (1 conflict, kept in the notes), deleted 0
// here and 1 on the server; 6 requests, 0.3 s."
std::string describe(const SyncReport& report);

}  // namespace tracker
