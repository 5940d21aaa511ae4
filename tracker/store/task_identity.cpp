/*
 * Writes a task's id and creation time into an identity other programs can hold, and reads the two
 * numbers back. made_identity_in() picks the form by its suffix, parses it, then writes it again
 * with made_uid() or made_uuid() and accepts only an exact match. A change to what either function
 * writes therefore needs the same change in the parsing. No state is kept between calls.
 */
#include "tracker/store/task_identity.h"

#include <charconv>
#include <cstdio>

namespace tracker {

namespace {

// The 32 hex digits of a made UUID: the creation time (12 digits), the
// version 8, the id's top 12 bits, the variant (a), its other 60 bits.
constexpr std::size_t digit_count = 32;

}  // namespace

std::string made_uid(TaskId id, std::int64_t created) {
    // A 64-bit number takes at most 20 characters with its sign, so two of them and the dash need
    // 41 of the 64.
    char text[64];
    char* end = std::to_chars(text, text + 20, id).ptr;
    *end++ = '-';
    end = std::to_chars(end, end + 20, created).ptr;
    std::string uid(text, end);
    uid += "@taskwright";
    return uid;
}

std::string made_uuid(TaskId id, std::int64_t created) {
    // Unsigned, so that the shifts below bring in zeros. Id 5 made at 0x65000000 gives
    // 00006500-0000-8000-a000-000000000005. Only the low 48 bits of the time are written, so a
    // time from 0 to 2^48 - 1 reads back unchanged.
    const auto number = static_cast<std::uint64_t>(id);
    char text[40];
    std::snprintf(
        text, sizeof text, "%08llx-%04llx-8%03llx-a%03llx-%012llx",
        static_cast<unsigned long long>((static_cast<std::uint64_t>(created) >> 16) & 0xFFFFFFFFu),
        static_cast<unsigned long long>(static_cast<std::uint64_t>(created) & 0xFFFFu),
        static_cast<unsigned long long>(number >> 60),
        static_cast<unsigned long long>((number >> 48) & 0xFFFu),
        static_cast<unsigned long long>(number & 0xFFFFFFFFFFFFu));
    return text;
}

bool is_uuid(std::string_view text) {
    if (text.size() != digit_count + 4) {
        return false;
    }
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if ((at == 8 || at == 13 || at == 18 || at == 23) ? c != '-' : !hex) {
            return false;
        }
    }
    return true;
}

std::optional<MadeIdentity> made_identity_in(std::string_view uid) {
    if (uid.ends_with("@taskwright")) {
        // Only the form made_uid() writes: no sign, spaces or leading zeros.
        const char* const end = uid.data() + uid.size() - 11;
        // For "12-1700000000@taskwright" the first parse stops at the dash with 12, and the second
        // must use up everything before the suffix.
        long long id = 0;
        long long created = 0;
        const auto first = std::from_chars(uid.data(), end, id);
        if (first.ec == std::errc() && first.ptr != end && *first.ptr == '-') {
            const auto second = std::from_chars(first.ptr + 1, end, created);
            if (second.ec == std::errc() && second.ptr == end && made_uid(id, created) == uid) {
                return MadeIdentity{id, created};
            }
        }
        return std::nullopt;
    }
    // A copy, because sscanf needs a terminated string and a view need not end in one.
    const std::string text(uid);
    // The length check in is_uuid() must come first: it makes positions 14 and 19 readable.
    if (!is_uuid(text) || text[14] != '8' || text[19] != 'a') {
        return std::nullopt;
    }
    unsigned long long high = 0;
    unsigned long long low = 0;
    unsigned long long top = 0;
    unsigned long long middle = 0;
    unsigned long long bottom = 0;
    if (std::sscanf(text.c_str(), "%8llx-%4llx-8%3llx-a%3llx-%12llx", &high, &low, &top, &middle,
                    &bottom) != 5) {
        return std::nullopt;
    }
    const MadeIdentity identity{static_cast<TaskId>((top << 60) | (middle << 48) | bottom),
                                static_cast<std::int64_t>((high << 16) | low)};
    // Refuses UUIDs that only look alike, such as ones in capitals, or with "8010" as third group:
    // the shift by 60 drops that 0x010, and "8000" is written back.
    if (made_uuid(identity.id, identity.created) != text) {
        return std::nullopt;
    }
    return identity;
}

}  // namespace tracker
