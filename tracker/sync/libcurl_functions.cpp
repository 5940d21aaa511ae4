#include "tracker/sync/libcurl_functions.h"

#include <dlfcn.h>

#include <optional>
#include <string>

#include "tracker/sync/http_client.h"

namespace tracker {

namespace {

// The name libcurl's ABI has had since 2006.
constexpr const char* library_name = "libcurl.so.4";

template <typename Function>
void find(void* library, const char* name, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr && missing.empty()) {
        missing = name;
    }
}

struct Loaded {
    LibcurlFunctions functions{};
    std::string failure;  // "" when loaded
};

Loaded load() {
    Loaded loaded;
    void* library = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        loaded.failure = std::string(library_name) + " could not be loaded" +
                         (why != nullptr ? std::string(" (") + why + ")" : std::string());
        return loaded;
    }
    LibcurlFunctions& f = loaded.functions;
    std::string missing;
    CURLcode (*global_init)(long) = nullptr;
    find(library, "curl_global_init", global_init, missing);
    find(library, "curl_easy_init", f.easy_init, missing);
    find(library, "curl_easy_cleanup", f.easy_cleanup, missing);
    find(library, "curl_easy_reset", f.easy_reset, missing);
    find(library, "curl_easy_setopt", f.easy_setopt, missing);
    find(library, "curl_easy_perform", f.easy_perform, missing);
    find(library, "curl_easy_getinfo", f.easy_getinfo, missing);
    find(library, "curl_easy_strerror", f.easy_strerror, missing);
    find(library, "curl_slist_append", f.slist_append, missing);
    find(library, "curl_slist_free_all", f.slist_free_all, missing);
    if (!missing.empty()) {
        loaded.failure = std::string(library_name) + " has no " + missing;
    } else if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        loaded.failure = "libcurl could not be started";
    }
    // The library stays loaded for the rest of the program, as if linked.
    return loaded;
}

}  // namespace

const LibcurlFunctions& libcurl() {
    static const Loaded loaded = load();
    if (!loaded.failure.empty()) {
        throw SyncError(loaded.failure);
    }
    return loaded.functions;
}

}  // namespace tracker
