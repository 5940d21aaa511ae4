#include "view/task_order.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "console/text/case_fold.h"

namespace tracker {

namespace {

// Each task's keys are turned into plain numbers once, in a row of its own,
// so that the sort compares small rows side by side instead of reaching into
// scattered tasks. Texts are folded once into one block; a text is compared
// there whole only when its first bytes tie.

constexpr std::uint64_t missing = ~std::uint64_t{0};
// A category (ten letters) fits its two words whole; a task's text mostly
// differs within its first 31 bytes.
constexpr std::size_t max_row_words = 8;  // open or done, then the keys' words

// Where a folded text stands in the block.
struct FoldedText {
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

struct Row {
    std::array<std::uint64_t, max_row_words> words;
    TaskId id;
    std::size_t position;
    std::array<FoldedText, 2> texts;  // of the keys that are texts, in key order
};

struct Segment {
    SortKey key;
    std::size_t first_word;
    std::size_t text_slot;  // in Row::texts, for a text key
};

bool is_text_field(SortField field) {
    return field == SortField::category || field == SortField::text;
}

std::size_t words_of(SortField field) {
    switch (field) {
        case SortField::category:
            return 2;
        case SortField::text:
            return 4;
        default:
            return 1;
    }
}

// The bytes a text key's words hold: seven in the first, eight in each other.
std::size_t prefix_bytes(SortField field) {
    return words_of(field) * 8 - 1;
}

const std::string& text_of(const Task& task, SortField field) {
    return field == SortField::category ? task.category : task.text;
}

std::uint64_t date_word(const std::optional<Date>& date, bool descending) {
    if (!date) {
        return missing;
    }
    const auto packed = static_cast<std::uint64_t>(date->year * 512 + date->month * 32 + date->day);
    return descending ? 0xFFFF'FFFFu - packed : packed;
}

// The first folded bytes, big end first: the first word leaves its top byte
// clear, so that no present text reaches `missing`.
void put_text(std::string_view text, bool descending, std::size_t word_count,
              std::uint64_t* words) {
    if (text.empty()) {
        std::fill(words, words + word_count, missing);
        return;
    }
    std::array<std::uint8_t, max_row_words * 8> bytes{};
    const std::size_t kept = std::min(text.size(), word_count * 8 - 1);
    for (std::size_t i = 0; i < kept; ++i) {
        // After one clear byte: the first word's top byte.
        bytes[i + 1] = console::fold_case(static_cast<std::uint8_t>(text[i]));
    }
    for (std::size_t word = 0; word < word_count; ++word) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            value = value << 8 | bytes[word * 8 + i];
        }
        if (descending) {
            value = word == 0 ? ~value & 0x00FF'FFFF'FFFF'FFFFu : ~value;
        }
        words[word] = value;
    }
}

class RowOrder {
public:
    RowOrder(const std::vector<Task>& tasks, const SortSpec& sort) : tasks_(tasks) {
        std::size_t word = 1;
        std::size_t text_slot = 0;
        for (const SortKey& key : normalized(sort).keys) {
            segments_.push_back(Segment{key, word, text_slot});
            word += words_of(key.field);
            if (is_text_field(key.field)) {
                ++text_slot;
            }
        }
    }

    // The block is filled as the rows are made; reserving it whole first
    // keeps what was folded where it is.
    void reserve_folded(const std::vector<std::size_t>& positions) {
        std::size_t bytes = 0;
        for (const Segment& segment : segments_) {
            if (is_text_field(segment.key.field)) {
                for (const std::size_t position : positions) {
                    bytes += text_of(tasks_[position], segment.key.field).size();
                }
            }
        }
        folded_.reserve(bytes);
    }

    Row row(std::size_t position) {
        const Task& task = tasks_[position];
        Row row{{}, task.id, position, {}};
        row.words[0] = task.is_done() ? 1 : 0;
        for (const Segment& segment : segments_) {
            std::uint64_t* words = &row.words[segment.first_word];
            const bool descending = segment.key.descending;
            switch (segment.key.field) {
                case SortField::priority: {
                    const auto value = static_cast<std::uint64_t>(task.priority + 0x8000'0000LL);
                    words[0] = descending ? 0xFFFF'FFFFu - value : value;
                    break;
                }
                case SortField::due:
                    words[0] = date_word(task.due, descending);
                    break;
                case SortField::done:
                    words[0] = date_word(task.done, descending);
                    break;
                case SortField::category:
                case SortField::text: {
                    const std::string& text = text_of(task, segment.key.field);
                    put_text(text, descending, words_of(segment.key.field), words);
                    row.texts[segment.text_slot] = fold_into_block(text);
                    break;
                }
            }
        }
        return row;
    }

    bool before(const Row& a, const Row& b) const {
        if (a.words[0] != b.words[0]) {
            return a.words[0] < b.words[0];
        }
        for (const Segment& segment : segments_) {
            const std::size_t end = segment.first_word + words_of(segment.key.field);
            for (std::size_t word = segment.first_word; word < end; ++word) {
                if (a.words[word] != b.words[word]) {
                    return a.words[word] < b.words[word];
                }
            }
            if (is_text_field(segment.key.field)) {
                // The words tie, so the texts share their first bytes (a
                // shorter text's zero padding aside): the rest decides.
                const std::size_t prefix = prefix_bytes(segment.key.field);
                const std::string_view x = folded(a.texts[segment.text_slot]);
                const std::string_view y = folded(b.texts[segment.text_slot]);
                const bool prefix_is_whole = x.size() == y.size() && x.size() <= prefix;
                if (!prefix_is_whole) {
                    const std::size_t skip = std::min({prefix, x.size(), y.size()});
                    const int comparison = x.substr(skip).compare(y.substr(skip));
                    if (comparison != 0) {
                        return (comparison < 0) != segment.key.descending;
                    }
                }
            }
        }
        return a.id < b.id;
    }

private:
    FoldedText fold_into_block(const std::string& text) {
        const FoldedText place{static_cast<std::uint32_t>(folded_.size()),
                               static_cast<std::uint32_t>(text.size())};
        for (const char c : text) {
            folded_ += static_cast<char>(console::fold_case(static_cast<std::uint8_t>(c)));
        }
        return place;
    }

    std::string_view folded(FoldedText text) const {
        return std::string_view(folded_).substr(text.start, text.length);
    }

    const std::vector<Task>& tasks_;
    std::vector<Segment> segments_;
    std::string folded_;
};

}  // namespace

void sort_positions(const std::vector<Task>& tasks, std::vector<std::size_t>& positions,
                    const SortSpec& sort) {
    RowOrder order(tasks, sort);
    order.reserve_folded(positions);
    std::vector<Row> rows;
    rows.reserve(positions.size());
    for (const std::size_t position : positions) {
        rows.push_back(order.row(position));
    }
    std::sort(rows.begin(), rows.end(),
              [&](const Row& a, const Row& b) { return order.before(a, b); });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        positions[i] = rows[i].position;
    }
}

}  // namespace tracker
