#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tracker {

// One <response> of a WebDAV multistatus: the resource and the properties
// this program asks for.
struct DavResource {
    std::string href;
    long status = 200;  // of the resource, or of its found properties
    std::string etag;
    std::string calendar_data;
    bool is_collection = false;
    bool is_calendar = false;
    std::vector<std::string> components;  // supported-calendar-component-set; empty: any
    std::string display_name;
    std::string principal;      // current-user-principal
    std::string calendar_home;  // calendar-home-set
    std::string sync_token;     // a collection's own token, from PROPFIND
};

struct Multistatus {
    std::vector<DavResource> resources;
    std::string sync_token;  // of a sync-collection report
};

// Reads a multistatus body; nothing when it is not one. No entity is
// expanded and nothing is fetched from the network.
std::optional<Multistatus> read_multistatus(std::string_view xml);

// The bodies of the requests.
std::string sync_collection_request(const std::string& token);
std::string multiget_request(const std::vector<std::string>& hrefs);
std::string etag_propfind_request();
// A collection's kind and name; a user's principal and calendar home.
std::string collection_propfind_request();
std::string principal_propfind_request();

}  // namespace tracker
