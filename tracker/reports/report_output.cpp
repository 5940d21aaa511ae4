/*
 * Sends a laid-out report out: as a stream written in pieces, as a file, or as a print job. The
 * stream gathers text in pending_ and passes it on once 64 KiB have come together; flush, which
 * the destructor calls too, writes the rest, so the output stream must outlive it. The other two
 * take the whole report at once and return a reason on failure.
 */
#include "tracker/reports/report_output.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "console/files/output_file.h"
#include "console/files/print_spooler.h"
#include "tracker/rules/unicode_text.h"

namespace tracker {

std::size_t line_width_at(int pitch) {
    // A pitch of 0 or less counts as 10, which gives 80.
    return static_cast<std::size_t>(pitch > 0 ? pitch : 10) * 8;
}

void PlainReportStream::start(std::string_view title, std::string_view heads) {
    line(title);
    line("");
    if (!heads.empty()) {
        line(heads);
        line(std::string(text_width(heads), '-'));
    }
}

void PlainReportStream::line(std::string_view text) {
    pending_ += text;
    pending_ += '\n';
    flush_when_full();
}

void PlainReportStream::lines(std::string_view text) {
    // The text brings its own line feeds, so none is added here.
    pending_ += text;
    flush_when_full();
}

void PlainReportStream::flush_when_full() {
    constexpr std::size_t piece = 64 * 1024;
    if (pending_.size() >= piece) {
        flush();
    }
}

void PlainReportStream::flush() {
    out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    pending_.clear();
}

std::optional<std::string> save_report(const std::string& path, std::string_view report) {
    return console::write_output(path, report, report_file_mode);
}

std::optional<std::string> print_report(std::string_view report, int pitch,
                                        console::CancelWatch& watch) {
    const auto job = console::start_print_job({"-o", "cpi=" + std::to_string(pitch)});
    if (!job) {
        return std::string("no print spooler (lp or lpr) could be started");
    }
    return console::finish_print_job(
        *job, std::span(reinterpret_cast<const std::uint8_t*>(report.data()), report.size()),
        watch);
}

}  // namespace tracker
