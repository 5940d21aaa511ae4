/*
 * Lays a report out as pages or as one plain run of lines. For pages, start just stores the title
 * and heads; the first line, or finish when there were none, opens a page and writes its heading.
 * Each line counts down the room left, and at zero the page is closed with a form feed. The calls
 * must come in the order start, line, finish.
 */
#include "tracker/reports/report_pages.h"

#include <sstream>

#include "tracker/release.h"

#include "tracker/rules/unicode_text.h"

namespace tracker {

namespace {

// `left` and `right` on one line of `width`, right flush with its end.
std::string spread(const std::string& left, const std::string& right, std::size_t width) {
    const std::size_t used = text_width(left) + text_width(right);
    // Texts too long for the width still get one space between them, and the line runs over.
    const std::size_t gap = used < width ? width - used : 1;
    return left + std::string(gap, ' ') + right;
}

std::string rule_under(const std::string& heads) {
    return std::string(text_width(heads), '-');
}

}  // namespace

std::string paged_report(const ReportBody& body, const PageHeading& heading) {
    std::ostringstream out;
    PagedReportStream pages(out, heading);
    pages.start(body.title, body.heads);
    for (const std::string& line : body.lines) {
        pages.line(line);
    }
    pages.finish();
    return std::move(out).str();
}

void PagedReportStream::start(std::string_view title, std::string_view heads) {
    title_ = title;
    heads_ = heads;
}

void PagedReportStream::start_page() {
    ++page_;
    out_ << spread(std::string(release_name) + "  " + title_, "Page " + std::to_string(page_),
                   heading_.width)
         << "\n"
         << spread(heading_.file_name, format_day_and_date(heading_.today, heading_.format),
                   heading_.width)
         << "\n\n";
    const bool has_heads = !heads_.empty();
    if (has_heads) {
        out_ << heads_ << "\n" << rule_under(heads_) << "\n";
    }
    // With heads 66 - 5 - 3 leaves 58 lines, without them 60.
    left_on_page_ = page_lines - (3 + (has_heads ? 2 : 0)) - foot_lines;
    page_open_ = true;
}

void PagedReportStream::line(std::string_view text) {
    // Opened only when a line comes, so a report that just fills a page is not followed by an
    // empty one.
    if (!page_open_) {
        start_page();
    }
    out_ << text << "\n";
    if (--left_on_page_ == 0) {
        out_ << '\f';
        page_open_ = false;
    }
}

void PagedReportStream::finish() {
    if (page_ == 0) {
        start_page();
    }
    if (page_open_) {
        out_ << '\f';
        page_open_ = false;
    }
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
