/*
 * Finds the calendar collections that can hold tasks by a chain of PROPFIND requests, each step
 * feeding the next. The given address is asked first whether it is such a collection; failing
 * that, the chain goes from principal to calendar home to the collections listed in it. look_at()
 * sends each request and reports the address that answered, which is the base for resolving the
 * hrefs of that answer. A step that finds nothing falls back to another address, while a refusal
 * or server failure ends the search with SyncError.
 */
#include "tracker/sync/collection_discovery.h"

#include <algorithm>
#include <optional>

#include "tracker/sync/webdav_xml.h"

namespace tracker {

namespace {

bool holds_tasks(const DavResource& resource) {
    // A calendar that names no components is taken as able to hold tasks; one that names some must
    // name VTODO.
    return resource.is_calendar &&
           (resource.components.empty() ||
            std::find(resource.components.begin(), resource.components.end(), "VTODO") !=
                resource.components.end());
}

// The resources a PROPFIND of the discovery's properties finds; nothing when
// the address answers 404 or with no multistatus (no WebDAV there).
std::optional<Multistatus> look_at(HttpClient& client, const std::string& url, int depth,
                                   const std::string& request, std::string& answered_url) {
    const HttpResponse response = client.send(
        "PROPFIND", url,
        {"Depth: " + std::to_string(depth), "Content-Type: application/xml; charset=utf-8"},
        request, true);
    // status_problem() has a text for each of these statuses, so the dereference is never of an
    // empty optional.
    if (response.status == 401 || response.status == 403 || response.status >= 500) {
        throw SyncError(*status_problem(response, "looking for the collections"));
    }
    // Set before the status is judged, so the caller's address changes even when nothing is
    // returned.
    answered_url = response.url;
    if (response.status != 207) {
        return std::nullopt;
    }
    return read_multistatus(response.body);
}

}  // namespace

std::vector<TaskCollection> find_task_collections(HttpClient& client, const std::string& url) {
    std::string answered;
    std::string principal;
    if (const auto found = look_at(client, url, 0, collection_propfind_request(), answered);
        found && !found->resources.empty() && holds_tasks(found->resources.front())) {
        return {{answered, found->resources.front().display_name}};
    }
    if (const auto found = look_at(client, url, 0, principal_propfind_request(), answered);
        found && !found->resources.empty()) {
        principal = found->resources.front().principal;
    }
    // When this request is made it also replaces `answered`, so that a principal found here is
    // resolved against the server that named it.
    if (principal.empty()) {
        const std::string well_known = url_origin(url) + "/.well-known/caldav";
        if (const auto found =
                look_at(client, well_known, 0, principal_propfind_request(), answered);
            found && !found->resources.empty()) {
            principal = found->resources.front().principal;
        }
    }
    // Without a principal or a calendar home, the given address itself is listed, which still
    // finds collections directly below it.
    std::string home = url;
    if (!principal.empty()) {
        const std::string principal_url = resolve_url(answered, principal);
        if (const auto found =
                look_at(client, principal_url, 0, principal_propfind_request(), answered);
            found && !found->resources.empty() && !found->resources.front().calendar_home.empty()) {
            home = resolve_url(answered, found->resources.front().calendar_home);
        }
    }
    std::vector<TaskCollection> collections;
    // Depth 1 returns the home and its direct children, and holds_tasks() drops those that are not
    // task calendars.
    if (const auto found = look_at(client, home, 1, collection_propfind_request(), answered)) {
        for (const auto& resource : found->resources) {
            if (holds_tasks(resource)) {
                collections.push_back(
                    {resolve_url(answered, resource.href), resource.display_name});
            }
        }
    }
    return collections;
}

}  // namespace tracker
