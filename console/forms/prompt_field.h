#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// A fixed buffer of typed input: `capacity` text bytes and then a terminator
// byte that is always zero. The text is the bytes before the first zero byte.
struct PromptField {
    static constexpr std::size_t max_capacity = 78;  // a row, less the cell for the cursor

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
    std::string text() const { return std::string(c_str(), text_length()); }

    // Replaces the text; what passes the capacity, or follows a zero byte, is left out.
    void set_text(std::string_view text) {
        bytes.fill(0);
        for (std::size_t i = 0; i < text.size() && i < capacity && text[i] != 0; ++i) {
            bytes[i] = static_cast<std::uint8_t>(text[i]);
        }
    }
};

}  // namespace console
