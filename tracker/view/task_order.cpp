/*
 * Puts task positions in the order a sort specification asks for, comparing one packed 64-bit
 * number per task first and whole fields only on a tie. sort() folds the texts and categories its
 * keys need into member buffers, computes a head for each position, sorts the heads and writes the
 * positions back. While the two folded flags are set, the accessors read those buffers; otherwise
 * they return the table's own strings and the comparison folds them on each call. head() and
 * before() must agree on direction and on missing values, or the sort would work from
 * contradictory answers.
 */
#include "tracker/view/task_order.h"

#include <algorithm>
#include <string_view>

#include "tracker/rules/task_rules.h"
#include "tracker/rules/unicode_text.h"

namespace tracker {

namespace {

bool is_text_field(SortField field) {
    return field == SortField::category || field == SortField::text;
}

// Missing values go last whichever the direction: negative, zero or positive.
template <typename T>
int compare_present(const std::optional<T>& a, const std::optional<T>& b, bool descending) {
    if (!a || !b) {
        // A missing value against a present one gives 1 - 0 = 1 and so goes after it; two missing
        // ones tie. The direction is left out on purpose of this result, so descending does not
        // bring missing values to the front.
        return static_cast<int>(!a) - static_cast<int>(!b);
    }
    const int order = *a < *b ? -1 : (*b < *a ? 1 : 0);
    return descending ? -order : order;
}

// `folded` says that both texts are already in the form to compare; otherwise each call folds both
// into temporary strings. Only the sign of the result matters to the callers.
int compare_texts(std::string_view a, std::string_view b, bool descending, bool folded) {
    // An empty text is a missing one.
    if (a.empty() || b.empty()) {
        return static_cast<int>(a.empty()) - static_cast<int>(b.empty());
    }
    const int order = folded ? a.compare(b) : case_folded(a).compare(case_folded(b));
    return descending ? -order : order;
}

// The bits a date takes at the head of a task's sort key: one value for each
// day from 1900 to 2155, the missing date above them all.
constexpr int date_bits = 17;
// This is 131071. The last day of the range, 2155-12-31, packs to 255 * 512 + 12 * 32 + 31 =
// 130975 and stays below it.
constexpr std::uint64_t missing_date = (std::uint64_t{1} << date_bits) - 1;

// Ascending, 1986-03-01 gives 86 * 512 + 3 * 32 + 1 = 44129. Descending it gives 131070 - 44129 =
// 86941, so later days come first while a missing date still has the greatest value.
std::uint64_t date_bits_of(const std::optional<Date>& date, bool descending) {
    if (!date) {
        return missing_date;
    }
    const int year = std::clamp(date->year, 1900, 2155) - 1900;
    const auto value = static_cast<std::uint64_t>(year * 512 + date->month * 32 + date->day);
    return descending ? missing_date - 1 - value : value;
}

}  // namespace

// The table is kept by reference and must outlive this object.
TaskOrder::TaskOrder(const TaskTable& table, const SortSpec& sort)
    : table_(table), keys_(normalized(sort).keys) {}

// The view points into the folded buffer or into the table, so it must not be kept once that
// string changes. Positions index folded_starts_ directly, which is why sort() folds the whole
// table and not just the positions it was given.
std::string_view TaskOrder::folded_text(std::size_t position) const {
    if (!texts_folded_) {
        return table_.text(position);
    }
    const std::size_t start = folded_starts_[position];
    return std::string_view(folded_texts_).substr(start, folded_starts_[position + 1] - start);
}

std::string_view TaskOrder::folded_category(std::size_t position) const {
    if (!categories_folded_) {
        return table_.category(position);
    }
    return folded_categories_[table_.category_index(position)];
}

int TaskOrder::compare(const SortKey& key, std::size_t a, std::size_t b) const {
    switch (key.field) {
        case SortField::priority: {
            const int order = table_.priority(a) - table_.priority(b);
            return key.descending ? -order : order;
        }
        case SortField::due:
            return compare_present(table_.due(a), table_.due(b), key.descending);
        case SortField::done:
            return compare_present(table_.done(a), table_.done(b), key.descending);
        case SortField::category:
            return compare_texts(folded_category(a), folded_category(b), key.descending,
                                 categories_folded_);
        case SortField::text:
            return compare_texts(folded_text(a), folded_text(b), key.descending, texts_folded_);
    }
    return 0;
}

bool TaskOrder::before(std::size_t a, std::size_t b) const {
    if (table_.is_done(a) != table_.is_done(b)) {
        return !table_.is_done(a);
    }
    for (const SortKey& key : keys_) {
        const int order = compare(key, a, b);
        if (order != 0) {
            return order < 0;
        }
    }
    // The id settles what the keys leave equal, so the result does not depend on the order the
    // positions came in, which std::sort would not preserve.
    return table_.id(a) < table_.id(b);
}

// The first bits of the task's place in the order as one number: a task
// before another never has a greater head, so the heads sort the list and
// only tasks whose heads tie are compared in full. A text key takes the
// bytes left and ends the head.
std::uint64_t TaskOrder::head(std::size_t position) const {
    // The finished flag ends up as the top bit, so every open task's head is below every finished
    // one's, as in before().
    std::uint64_t value = table_.is_done(position) ? 1 : 0;
    int bits = 63;
    for (const SortKey& key : keys_) {
        if (is_text_field(key.field)) {
            const std::string_view text =
                key.field == SortField::text ? folded_text(position) : folded_category(position);
            // With priority as the only earlier key, 59 bits are left: seven bytes of text go in
            // and 3 bits stay over. A text that ends early is padded with 0, or 0xFF when
            // descending, so "ab" and "abc" keep the order a full comparison gives them.
            for (std::size_t i = 0; bits >= 8; ++i, bits -= 8) {
                std::uint64_t byte = 0xFF;  // a missing text goes last
                if (!text.empty()) {
                    byte = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
                    byte = key.descending ? 0xFF - byte : byte;
                }
                value = value << 8 | byte;
            }
            return value << bits;
        }
        const int width = key.field == SortField::priority ? 4 : date_bits;
        // A key that does not fit ends the head. Skipping it and packing a later, narrower key
        // would let that key decide before this one.
        if (bits < width) {
            break;
        }
        std::uint64_t field = 0;
        if (key.field == SortField::priority) {
            const auto priority =
                static_cast<std::uint64_t>(std::clamp(table_.priority(position), 0, 15));
            field = key.descending ? 15 - priority : priority;
        } else {
            field = date_bits_of(
                key.field == SortField::due ? table_.due(position) : table_.done(position),
                key.descending);
        }
        value = value << width | field;
        bits -= width;
    }
    return value << bits;
}

void TaskOrder::sort(std::vector<std::uint32_t>& positions) {
    const bool by_text = std::any_of(keys_.begin(), keys_.end(), [](const SortKey& key) {
        return key.field == SortField::text;
    });
    const bool by_category = std::any_of(keys_.begin(), keys_.end(), [](const SortKey& key) {
        return key.field == SortField::category;
    });
    // Every text folded once (folding may change its length): compared as
    // bytes after.
    if (by_text) {
        folded_starts_.reserve(table_.size() + 1);
        for (std::size_t position = 0; position < table_.size(); ++position) {
            folded_starts_.push_back(folded_texts_.size());
            folded_texts_ += case_folded(table_.text(position));
        }
        // The extra entry gives the last text its end, since folded_text() reads the start at
        // position + 1.
        folded_starts_.push_back(folded_texts_.size());
        texts_folded_ = true;
    }
    if (by_category) {
        for (const std::string& category : table_.categories()) {
            // Filled in the order of the table's category numbers, so category_index() finds the
            // folded form directly.
            folded_categories_.push_back(category_key(category));
        }
        categories_folded_ = true;
    }
    struct Entry {
        std::uint64_t head;
        std::uint32_t position;
    };
    std::vector<Entry> entries;
    entries.reserve(positions.size());
    for (const std::uint32_t position : positions) {
        entries.push_back(Entry{head(position), position});
    }
    // Equal heads prove nothing about the order, as the tasks may differ past the packed bits, so
    // before() decides.
    std::sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
        return a.head != b.head ? a.head < b.head : before(a.position, b.position);
    });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        positions[i] = entries[i].position;
    }
    // The flags must drop together with the buffers: a later before() would otherwise index
    // emptied vectors. The next sort() also appends to these buffers and needs them empty.
    texts_folded_ = categories_folded_ = false;
    folded_texts_.clear();
    folded_texts_.shrink_to_fit();
    folded_starts_.clear();
    folded_starts_.shrink_to_fit();
    folded_categories_.clear();
}

}  // namespace tracker
