// Bytes read as a comma-delimited file: broken with a line named, or tasks that
// round-trip through the writer.

#include <cstddef>
#include <cstdint>

#include "fuzz/exchange_round_trip.h"
#include "tracker/exchange/csv_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::check_round_trip(
        data, size, [](std::istream& in) { return tracker::csv_reader(in, {}); },
        [](std::ostream& out) { return tracker::csv_writer(out); });
    return 0;
}
