#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tracker {

// Task text is UTF-8 in Normalization Form C everywhere: in memory, in the
// task file and in every exchange file. These helpers work on such text
// through utf8proc, so that Unicode's own tables decide what a letter, a
// capital or a wide character is.

// True when every byte sequence is UTF-8 (overlong forms and surrogates not).
bool is_utf8(std::string_view bytes);

// The text in Normalization Form C: a letter typed with a combining accent
// and the same letter typed at once become the same bytes. `text` must be
// UTF-8.
std::string in_nfc(std::string_view text);

// Full Unicode case folding (ß folds to ss, Σ σ ς to σ), then NFC: two texts
// that differ only in case fold to the same bytes.
std::string case_folded(std::string_view text);

// Each character's capital, where Unicode gives it one (é É, σ ς Σ; ß stays
// ß, having no single capital), in NFC.
std::string in_capitals(std::string_view text);

// How many terminal columns the text takes: each grapheme cluster (what the
// user sees as one character) counts the widest of its code points, so a
// letter is 1, an East Asian wide character or an emoji 2, a combining
// accent or a joiner 0 beside its base.
std::size_t text_width(std::string_view text);

// How many code points the text holds: the unit the task file's length
// limits count.
std::size_t code_point_count(std::string_view text);

// The bytes of the longest start of `text` that fits `columns`, never
// splitting a grapheme cluster.
std::size_t bytes_within_width(std::string_view text, std::size_t columns);

// The text cut to `columns` columns and filled with blanks to them.
std::string fitted_to_width(std::string_view text, std::size_t columns);

// Whether one grapheme cluster ends and another begins between two code
// points; `state` carries what a run of them needs (0 at a cluster's start).
bool cluster_breaks(char32_t previous, char32_t next, std::int32_t& state);

// Where `phrase` first occurs in `text` at or after byte `from`, capitals
// told apart only when `match_case`; npos when it does not. An empty phrase
// is found at `from`.
std::size_t find_phrase(std::string_view text, std::string_view phrase, bool match_case,
                        std::size_t from = 0);

// The bytes [begin, end) of such an occurrence: without capitals told apart
// its length may differ from the phrase's (ß found by "SS"). It begins and
// ends between whole characters: "s" is not found inside "ß". The text is
// in NFC; the phrase is taken in NFC.
struct Occurrence {
    std::size_t begin = 0;
    std::size_t end = 0;
};
std::optional<Occurrence> find_occurrence(std::string_view text, std::string_view phrase,
                                          bool match_case, std::size_t from = 0);

}  // namespace tracker
