// Bytes read as a todo.txt file: broken with a line named, or tasks that
// round-trip through the writer.

#include <cstddef>
#include <cstdint>

#include "fuzz/exchange_round_trip.h"
#include "tracker/exchange/todo_txt_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::check_round_trip(
        data, size, [](std::istream& in) { return tracker::todo_txt_reader(in); },
        [](std::ostream& out) { return tracker::todo_txt_writer(out); });
    return 0;
}
