#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tracker {

// A sync that could not go on: what() is one line for the message row or
// stderr, and never holds the password.
class SyncError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How to reach the server. The password, when there is one, is only ever
// handed to libcurl.
struct HttpOptions {
    std::string user;
    std::optional<std::string> password;
    std::optional<std::string> netrc_file;  // a checked ~/.netrc, read by libcurl
    std::string ca_file;                    // "" for the system's authorities
    int timeout_seconds = 60;               // a server silent this long fails the sync
};

struct HttpResponse {
    long status = 0;
    std::string body;
    std::string etag;      // "" when the answer carried none
    std::string location;  // where a redirect points
    std::string url;       // where the answer came from, after redirects
    bool had_credentials = false;
};

// HTTP over one libcurl handle, so that the connection is kept between
// requests. TLS is always verified.
class HttpClient {
public:
    explicit HttpClient(HttpOptions options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends the request and returns the answer, whatever its status; throws
    // SyncError when no answer came (refused, no such host, certificate,
    // time-out). `follow` lets redirects be followed (discovery only).
    HttpResponse send(const std::string& method, const std::string& url,
                      const std::vector<std::string>& headers, const std::string& body,
                      bool follow = false);

    std::int64_t requests_sent() const { return requests_; }

private:
    HttpOptions options_;
    void* curl_ = nullptr;
    std::int64_t requests_ = 0;
};

// The scheme, host and port of a URL ("https://host:8443"), and its path.
std::string url_origin(const std::string& url);
std::string url_path(const std::string& url);
// A path or URL from the server, made a URL against `base`.
std::string resolve_url(const std::string& base, const std::string& href);

// The failure an answer's status means, in one line; nothing for 2xx.
std::optional<std::string> status_problem(const HttpResponse& response, const std::string& what);

}  // namespace tracker
