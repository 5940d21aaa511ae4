// Bytes read as a server's WebDAV multistatus answer: a list of items, or
// nothing, and never a crash, a leak or a fetch.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tracker/sync/webdav_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto answer =
        tracker::read_multistatus(std::string_view(reinterpret_cast<const char*>(data), size));
    if (answer) {
        for (const auto& resource : answer->resources) {
            (void)resource.href.size();
        }
    }
    return 0;
}
