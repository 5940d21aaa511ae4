/*
 * Keeps the user's report designs as text in one setting of the task file. Reading splits that
 * text into lines and each line into five fields, and a design comes out when all five read;
 * saving reads the whole list, changes it and writes it back as one text. The writers and the
 * readers here mirror each other, so a change to the form of a line has to be made on both sides.
 */
#include "tracker/reports/report_designs.h"

#include <charconv>

#include "tracker/rules/unicode_text.h"
#include "tracker/view/spec_text.h"

namespace tracker {

namespace {

constexpr const char* designs_setting = "report designs";

// The parts are views into text, which must outlive them. There is one part more than there are
// separators, so empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

bool same_name(std::string_view one, std::string_view other) {
    return case_folded(one) == case_folded(other);
}

}  // namespace

std::string columns_to_text(const std::vector<ReportColumn>& columns) {
    std::string text;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        text += (index > 0 ? "," : "") + std::string(field_name(columns[index].field)) + ":" +
                std::to_string(columns[index].width);
    }
    return text;
}

std::optional<std::vector<ReportColumn>> columns_from_text(std::string_view text) {
    std::vector<ReportColumn> columns;
    for (const auto part : split(text, ',')) {
        const std::size_t colon = part.find(':');
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        const auto field = field_named(part.substr(0, colon));
        std::size_t width = 0;
        const auto digits = part.substr(colon + 1);
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), width);
        // from_chars stops at the first character that is no digit, so end must be the end of the
        // part: 40 reads, 40x does not, nor do 0 and 201.
        if (!field || error != std::errc() || end != digits.data() + digits.size() || width == 0 ||
            width > 200) {
            return std::nullopt;
        }
        columns.push_back({*field, width});
    }
    return columns;
}

std::string designs_to_text(const std::vector<ReportDesign>& designs) {
    std::string text;
    for (const auto& design : designs) {
        text += escape_setting_value(design.name) + "\t" + columns_to_text(design.columns) + "\t" +
                sort_to_text(design.sort) + "\t" + filter_to_text(design.filter) + "\t" +
                (design.with_notes ? "1" : "0") + "\n";
    }
    return text;
}

std::vector<ReportDesign> designs_from_text(std::string_view text) {
    std::vector<ReportDesign> designs;
    for (const auto line : split(text, '\n')) {
        const auto parts = split(line, '\t');
        // The line feed after the last design leaves an empty piece, which this passes over too.
        if (parts.size() != 5) {
            continue;
        }
        auto name = unescape_setting_value(parts[0]);
        auto columns = columns_from_text(parts[1]);
        auto sort = sort_from_text(parts[2]);
        auto filter = filter_from_text(parts[3]);
        // Checked before the values are taken out below; one bad field drops its line, not the
        // others.
        if (!name || name->empty() || !columns || !sort || !filter ||
            (parts[4] != "0" && parts[4] != "1")) {
            continue;
        }
        designs.push_back({std::move(*name), std::move(*columns), std::move(*sort),
                           std::move(*filter), parts[4] == "1"});
    }
    return designs;
}

std::vector<ReportDesign> read_report_designs(FileSettings& settings) {
    return designs_from_text(settings.setting(designs_setting).value_or(""));
}

void save_report_design(FileSettings& settings, const ReportDesign& design) {
    auto designs = read_report_designs(settings);
    // A design saved again moves to the end of the list and takes the new spelling of its name.
    std::erase_if(
        designs, [&design](const ReportDesign& kept) { return same_name(kept.name, design.name); });
    designs.push_back(design);
    settings.set_setting(designs_setting, designs_to_text(designs));
}

std::optional<ReportDesign> find_report_design(FileSettings& settings, std::string_view name) {
    for (auto& design : read_report_designs(settings)) {
        if (same_name(design.name, name)) {
            return design;
        }
    }
    return std::nullopt;
}

}  // namespace tracker
