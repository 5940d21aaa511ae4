#include "tracker/sync/sync_report.h"

#include <cstdio>

namespace tracker {

std::string describe(const SyncReport& report) {
    std::string text = "Sent " + std::to_string(report.sent) + ", received " +
                       std::to_string(report.received) + ", merged " +
                       std::to_string(report.merged);
    if (report.conflicts > 0) {
        text += " (" + std::to_string(report.conflicts) +
                (report.conflicts == 1 ? " conflict" : " conflicts") +
                ", the other value kept in the task's notes)";
    }
    text += ", deleted " + std::to_string(report.deleted_here) + " here and " +
            std::to_string(report.deleted_there) + " on the server";
    if (report.left > 0) {
        text += ", " + std::to_string(report.left) + " changed meanwhile, left for the next sync";
    }
    char time[32];
    std::snprintf(time, sizeof time, "%.1f", report.seconds);
    text += "; " + std::to_string(report.requests) +
            (report.requests == 1 ? " request, " : " requests, ") + time + " s.";
    return text;
}

}  // namespace tracker
