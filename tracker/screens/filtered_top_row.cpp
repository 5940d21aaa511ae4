/*
 * Builds the top row by measuring its fixed parts first, in screen columns where the text may hold
 * wide or multibyte characters, and giving the filter's title only what they leave of the row.
 */
#include "tracker/screens/filtered_top_row.h"

#include "tracker/release.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/screens/screen_writer.h"
#include "tracker/view/filter_title.h"

namespace tracker {

namespace {

constexpr std::size_t longest_name = 12;
const std::string gap(2, ' ');

}  // namespace

std::string filtered_top_row(const std::string& file_name, Date today, DateFormat format,
                             TaskCounts counts, ShownCount shown, const FilterSpec& filter,
                             const SavedFilters& saved, std::size_t row_width) {
    const std::string name =
        std::string(release_name) + gap + std::string(within_columns(file_name, longest_name));
    const std::string label =
        std::to_string(shown.tasks) + (shown.counted ? "" : "+") + " shown by ";
    const std::string right = format_day_and_date(today, format) + gap +
                              std::to_string(counts.open) + " open, " + std::to_string(counts.due) +
                              " due";
    const std::size_t used =
        text_width(name) + gap.size() + label.size() + gap.size() + right.size();
    // The sizes are unsigned, so they are compared before subtracting: 70 columns used of 80 leave
    // 10 for the title, while 85 of 80 leave 0 and the last line cuts the row.
    const std::size_t room = used < row_width ? row_width - used : 0;
    const std::string title = fitted_to_width(filter_title(filter, saved, format, room), room);
    return fitted_to_width(name + gap + label + title + gap + right, row_width);
}

}  // namespace tracker
