#pragma once

#include <curl/curl.h>

namespace tracker {

// The functions of libcurl the sync calls, found in the library when a sync
// first needs it rather than when the program starts: linked in, libcurl and
// the libraries it loads in turn (TLS, Kerberos, LDAP and more) cost every
// start, screen or command, some 20 ms.
struct LibcurlFunctions {
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    void (*easy_reset)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

// The library, loaded and set up (curl_global_init) at the first call;
// throws SyncError, saying why, when it cannot be.
const LibcurlFunctions& libcurl();

}  // namespace tracker
