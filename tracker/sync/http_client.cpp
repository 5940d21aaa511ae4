/*
 * Sends WebDAV requests through one libcurl handle and turns the outcome into an HttpResponse or a
 * SyncError. send() checks the address, sets every option afresh, runs the transfer with callbacks
 * that fill the response, and throws only when no usable answer came. An HTTP error status is
 * returned as a normal response, and status_problem() gives callers a message for it. The URL
 * functions split and join addresses as plain text; send() uses url_origin() in its messages so
 * that they name the server without the path.
 */
#include "tracker/sync/http_client.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "tracker/sync/libcurl_functions.h"

namespace tracker {

namespace {

CURL* handle(void* curl) {
    return static_cast<CURL*>(curl);
}

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    // libcurl takes any other number than the one it handed over as a failure and ends the
    // transfer.
    return size * count;
}

std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
        text.pop_back();
    }
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])) != 0) {
        ++start;
    }
    return text.substr(start);
}

// libcurl calls this once for each header line, status lines included, so with redirects it sees
// the headers of several answers. Clearing at each status line leaves only the last answer's
// values.
std::size_t read_header(char* data, std::size_t size, std::size_t count, void* target) {
    auto& response = *static_cast<HttpResponse*>(target);
    const std::string line(data, size * count);
    const std::size_t colon = line.find(':');
    if (line.starts_with("HTTP/")) {
        response.etag.clear();  // a new answer (after a redirect or a 100)
        response.location.clear();
    } else if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name == "etag") {
            // Trimming takes off the line's CR LF and the blank after the colon; the quotes of an
            // ETag stay, as they are part of its value.
            response.etag = trimmed(line.substr(colon + 1));
        } else if (name == "location") {
            response.location = trimmed(line.substr(colon + 1));
        }
    }
    return size * count;
}

// Whether the host is this machine, where a password may go without TLS.
bool is_loopback(const std::string& url) {
    const std::string origin = url_origin(url);
    // Needs an address with a scheme, which send() has checked before it asks.
    const std::size_t start = origin.find("://") + 3;
    std::string host = origin.substr(start);
    // An IPv6 host has colons of its own, so it is cut after the bracket: "[::1]:5232" gives
    // "[::1]", where a cut at the first colon would leave "[".
    if (host.starts_with("[")) {
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return host == "localhost" || host.starts_with("127.") || host == "[::1]";
}

}  // namespace

HttpClient::HttpClient(HttpOptions options) : options_(std::move(options)) {
    curl_ = libcurl().easy_init();
    if (curl_ == nullptr) {
        throw SyncError("libcurl could not be started");
    }
}

HttpClient::~HttpClient() {
    if (curl_ != nullptr) {
        libcurl().easy_cleanup(handle(curl_));
    }
}

HttpResponse HttpClient::send(const std::string& method, const std::string& url,
                              const std::vector<std::string>& headers, const std::string& body,
                              bool follow) {
    const bool secure = url.starts_with("https://");
    if (!secure && !url.starts_with("http://")) {
        throw SyncError("'" + url + "' is no http:// or https:// address");
    }
    const bool has_credentials = options_.password || options_.netrc_file;
    // Checked before the handle is touched, so a refused address causes no traffic at all.
    if (has_credentials && !secure && !is_loopback(url)) {
        throw SyncError("the password would go unencrypted to " + url_origin(url) +
                        ": use an https:// address");
    }
    const LibcurlFunctions& lib = libcurl();
    CURL* curl = handle(curl_);
    // Clears the options of the request before, such as its body or method, but keeps open
    // connections for reuse. Every option needed must therefore be set again below.
    lib.easy_reset(curl);
    HttpResponse response;
    lib.easy_setopt(curl, CURLOPT_URL, url.c_str());
    lib.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options_.ca_file.empty()) {
        lib.easy_setopt(curl, CURLOPT_CAINFO, options_.ca_file.c_str());
    }
    // A server that goes silent fails the request; a slow but steady answer
    // (a large first download) does not.
    lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options_.timeout_seconds));
    // Less than one byte a second for the whole timeout ends the transfer, with the same result
    // code as a connection that takes too long.
    lib.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options_.timeout_seconds));
    // Without this a redirect is itself the answer: the caller gets the 3xx status and the
    // `location` that read_header() kept.
    if (follow) {
        lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        lib.easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    }
    if (options_.password) {
        lib.easy_setopt(curl, CURLOPT_USERNAME, options_.user.c_str());
        lib.easy_setopt(curl, CURLOPT_PASSWORD, options_.password->c_str());
    } else if (options_.netrc_file) {
        // The login for the host comes from the file with its password.
        lib.easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_REQUIRED));
        lib.easy_setopt(curl, CURLOPT_NETRC_FILE, options_.netrc_file->c_str());
    }
    // With Basic as the only method, libcurl sends the login with the first request rather than
    // waiting for a 401.
    if (has_credentials) {
        lib.easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    }
    curl_slist* list = nullptr;
    for (const auto& header : headers) {
        list = lib.slist_append(list, header.c_str());
    }
    list = lib.slist_append(list, "Expect:");  // no wait for a 100 before a body
    lib.easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    // An empty PUT still goes through here, so that it is sent with a body of length 0. libcurl
    // does not copy the data, so `body` must live until the transfer ends; the method set above
    // replaces the POST this option implies.
    if (!body.empty() || method == "PUT") {
        lib.easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        lib.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
    lib.easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, read_header);
    lib.easy_setopt(curl, CURLOPT_HEADERDATA, &response);
    // Counts calls, including those that fail; redirects followed within one call add nothing.
    ++requests_;
    const CURLcode result = lib.easy_perform(curl);
    // The list must outlive the transfer, and is freed here, ahead of the throws below, so that no
    // failure leaks it.
    lib.slist_free_all(list);
    if (result != CURLE_OK) {
        const std::string where = url_origin(url);
        switch (result) {
            case CURLE_OPERATION_TIMEDOUT:
                throw SyncError(where + " did not answer within " +
                                std::to_string(options_.timeout_seconds) + " seconds");
            case CURLE_COULDNT_CONNECT:
                throw SyncError("cannot connect to " + where + " (no server answers there)");
            case CURLE_COULDNT_RESOLVE_HOST:
                throw SyncError("no such host: " + where);
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CACERT_BADFILE:
                throw SyncError(where + "'s certificate could not be verified (" +
                                lib.easy_strerror(result) +
                                "); for a private server, name its authority's certificate"
                                " with --ca-file");
            case CURLE_LOGIN_DENIED:
            case CURLE_READ_ERROR:
                throw SyncError("no password for " + where + " in " +
                                options_.netrc_file.value_or(""));
            default:
                throw SyncError(where + ": " + lib.easy_strerror(result));
        }
    }
    lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    response.had_credentials = has_credentials;
    char* effective = nullptr;
    lib.easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    // The address after any redirects, copied because libcurl owns the text. Relative hrefs in the
    // answer are resolved against it.
    response.url = effective != nullptr ? effective : url;
    return response;
}

std::string url_origin(const std::string& url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        return {};
    }
    // The search starts behind the "://", so its slashes do not count. Without a later slash the
    // whole address is the origin; the port, if given, stays in.
    return url.substr(0, url.find('/', scheme + 3));
}

std::string url_path(const std::string& url) {
    const std::string origin = url_origin(url);
    const std::string path = url.substr(origin.size());
    return path.empty() ? "/" : path;
}

std::string resolve_url(const std::string& base, const std::string& href) {
    if (href.starts_with("http://") || href.starts_with("https://")) {
        return href;
    }
    if (href.starts_with("/")) {
        return url_origin(base) + href;
    }
    // A relative href replaces what follows the last slash of the base path: "c" against "/a/b"
    // gives "/a/c", against "/a/b/" it gives "/a/b/c". url_path() returns at least "/" for a bare
    // origin, so there is a slash to find.
    const std::string path = url_path(base);
    return url_origin(base) + path.substr(0, path.rfind('/') + 1) + href;
}

std::optional<std::string> status_problem(const HttpResponse& response, const std::string& what) {
    const long status = response.status;
    if (status >= 200 && status < 300) {
        return std::nullopt;
    }
    const std::string code = " (" + std::to_string(status) + ")";
    if (status == 401) {
        if (!response.had_credentials) {
            return url_origin(response.url) + " asks for a user name and password" + code +
                   ": give --user, and --password-command or --netrc";
        }
        return url_origin(response.url) + " refused the user name or password" + code;
    }
    if (status == 403) {
        return url_origin(response.url) + " does not allow " + what + code;
    }
    if (status == 404) {
        return "nothing at " + response.url + code;
    }
    if (status >= 500) {
        return url_origin(response.url) + " failed at " + what + code;
    }
    // What is left, such as a 409, a 412 or a redirect that was not followed, is reported as a
    // refusal with its number.
    return url_origin(response.url) + " refused " + what + code;
}

}  // namespace tracker
