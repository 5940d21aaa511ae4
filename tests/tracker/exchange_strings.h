/*
 * Each helper wraps a string stream around one library call, so a test can compare whole files as
 * strings; two work on tasks alone, two go through a task store.
 */
#pragma once

// Exchange files held in strings, for tests: the readers and writers take
// streams.

#include <sstream>
#include <string>
#include <vector>

#include "tracker/exchange/task_exchange.h"

namespace tracker_test {

inline tracker::ReadTasks read_string(tracker::ExchangeFormat format, const std::string& bytes) {
    // Declared before the reader, so the stream is destroyed after it.
    std::istringstream in(bytes);
    const auto reader = tracker::task_reader(format, in, {});
    return tracker::read_all(*reader);
}

inline std::string write_string(tracker::ExchangeFormat format,
                                const std::vector<tracker::OutgoingTask>& tasks, std::int64_t now) {
    std::ostringstream out;
    const auto writer = tracker::task_writer(format, out, now);
    for (const auto& task : tasks) {
        writer->write(task);
    }
    // Called once after the last task, and also when there are none; the string is taken only
    // afterwards, so whatever finishing writes is in it.
    writer->finish();
    return out.str();
}

inline tracker::ImportReport import_string(tracker::TaskStore& store,
                                           tracker::ExchangeFormat format, const std::string& bytes,
                                           const tracker::ImportOptions& options = {}) {
    std::istringstream in(bytes);
    return tracker::import_tasks(store, format, in, options);
}

// The caller passes the time in, so a test can fix it and not depend on the clock.
inline std::string export_string(tracker::TaskStore& store, tracker::ExchangeFormat format,
                                 std::int64_t now) {
    std::ostringstream out;
    tracker::export_tasks(store, format, out, now);
    return out.str();
}

}  // namespace tracker_test
