#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace viewer {

// A fixed buffer of typed input: `capacity` text bytes and then a terminator
// byte that is always zero. The text is the bytes before the first zero byte.
struct PromptField {
    static constexpr std::size_t max_capacity = 64;

    explicit constexpr PromptField(std::uint8_t field_capacity) : capacity(field_capacity) {}

    const std::uint8_t capacity;
    std::array<std::uint8_t, max_capacity + 1> bytes{};  // bytes[capacity] is the terminator

    std::size_t text_length() const {
        std::size_t length = 0;
        while (length < capacity && bytes[length] != 0) {
            ++length;
        }
        return length;
    }
    const char* c_str() const { return reinterpret_cast<const char*>(bytes.data()); }
};

}  // namespace viewer
