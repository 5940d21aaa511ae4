#include "tracker/reports/report_pages.h"
#include "tracker/release.h"

#include "tracker/rules/unicode_text.h"

namespace tracker {

namespace {

// `left` and `right` on one line of `width`, right flush with its end.
std::string spread(const std::string& left, const std::string& right, std::size_t width) {
    const std::size_t used = text_width(left) + text_width(right);
    const std::size_t gap = used < width ? width - used : 1;
    return left + std::string(gap, ' ') + right;
}

std::string rule_under(const std::string& heads) {
    return std::string(text_width(heads), '-');
}

}  // namespace

std::string paged_report(const ReportBody& body, const PageHeading& heading) {
    const bool has_heads = !body.heads.empty();
    const std::size_t heading_lines = 3 + (has_heads ? 2 : 0);
    const std::size_t per_page = page_lines - heading_lines - foot_lines;
    std::string out;
    std::size_t page = 1;
    std::size_t next = 0;
    do {
        out += spread(std::string(release_name) + "  " + body.title, "Page " + std::to_string(page),
                      heading.width) +
               "\n";
        out += spread(heading.file_name, format_day_and_date(heading.today, heading.format),
                      heading.width) +
               "\n\n";
        if (has_heads) {
            out += body.heads + "\n" + rule_under(body.heads) + "\n";
        }
        for (std::size_t count = 0; count < per_page && next < body.lines.size(); ++count) {
            out += body.lines[next++] + "\n";
        }
        out += '\f';
        ++page;
    } while (next < body.lines.size());
    return out;
}

std::string plain_report(const ReportBody& body) {
    std::string out = body.title + "\n\n";
    if (!body.heads.empty()) {
        out += body.heads + "\n" + rule_under(body.heads) + "\n";
    }
    for (const auto& line : body.lines) {
        out += line + "\n";
    }
    return out;
}

}  // namespace tracker
