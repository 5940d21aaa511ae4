// Any byte stream, arriving with any pauses, gives keys and mouse reports
// without crashing, and the decoder never waits for ever: a pause as long as
// its longest wait always settles whatever is pending.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

#include "console/keys/key_decoder.h"

namespace {

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using console::KeyDecoder;
    FuzzedDataProvider input(data, size);
    KeyDecoder decoder;
    while (input.remaining_bytes() > 0) {
        console::DecodedInput keys;
        if (input.ConsumeIntegralInRange<int>(0, 7) == 0) {
            keys = decoder.elapse(KeyDecoder::Duration{input.ConsumeIntegralInRange<int>(0, 1500)});
        } else {
            keys = decoder.feed(input.ConsumeIntegral<std::uint8_t>());
        }
        check(keys.size() <= 2);
        for (const console::Event& event : keys) {
            if (!event.is_key()) {
                continue;
            }
            // Only a character without a key of its own comes with scan code 0.
            const console::Key key = event.key;
            check(key.scan_code != 0 || key.character >= 0x80 || key.character < 0x20 ||
                  key.character == 0 || key.character == 0x7F);
        }
        if (const auto left = decoder.wait_left()) {
            check(decoder.waiting());
            check(*left <= KeyDecoder::sequence_wait);
        } else {
            check(!decoder.waiting());
        }
    }
    decoder.elapse(KeyDecoder::sequence_wait);
    check(!decoder.waiting());
    return 0;
}
