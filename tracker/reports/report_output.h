#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "console/files/cancel_watch.h"
#include "tracker/reports/report.h"

namespace tracker {

// Characters to the line at a printer's pitch (10, 12 or 17 to the inch) on
// eight-inch lines: 80, 96, 136.
std::size_t line_width_at(int pitch);

// The report as plain_report() lays it out, in UTF-8, written to `out` a
// piece at a time as the lines come, so that a long one is never held whole.
class PlainReportStream final : public ReportLines {
public:
    explicit PlainReportStream(std::ostream& out) : out_(out) {}
    ~PlainReportStream() override { flush(); }
    PlainReportStream(const PlainReportStream&) = delete;
    PlainReportStream& operator=(const PlainReportStream&) = delete;

    void start(std::string_view title, std::string_view heads) override;
    void line(std::string_view text) override;
    void lines(std::string_view text) override;
    void flush();

private:
    void flush_when_full();

    std::ostream& out_;
    std::string pending_;
};

// A report may hold notes: a file of one is private, as the task file is.
inline constexpr unsigned report_file_mode = 0600;

// Writes the report as the file at `path`, whole or not at all. Nothing on
// success, else why not.
std::optional<std::string> save_report(const std::string& path, std::string_view report);

// Hands the report to the system's print spooler with the pitch as its own
// option ("-o cpi=12"), waiting until the spooler has taken it or `watch`
// gives up. Nothing when the spooler took it, else why not.
std::optional<std::string> print_report(std::string_view report, int pitch,
                                        console::CancelWatch& watch);

}  // namespace tracker
