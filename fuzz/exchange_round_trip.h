#pragma once

// Any bytes read as an exchange file give either a broken file, naming a line
// and holding no task, or tasks that can all be stored; written out again,
// those tasks read back as themselves. Each format's fuzzer checks this with
// its own reader and writer.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "exchange/task_fields.h"

namespace fuzz {

inline void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

template <typename Read, typename Write>
void check_round_trip(const std::uint8_t* data, std::size_t size, Read read_file,
                      Write write_file) {
    using namespace tracker;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ReadTasks read = read_file(bytes);
    if (read.broken) {
        check(read.broken->line >= 1 && read.tasks.empty() && read.skipped.empty());
        return;
    }
    std::vector<ExchangedTask> tasks;
    for (const auto& task : read.tasks) {
        check(!refusal_of(task.incoming));
        tasks.push_back(task.incoming);
    }
    const ReadTasks again = read_file(write_file(tasks));
    check(!again.broken && again.skipped.empty() && again.tasks.size() == tasks.size());
    for (std::size_t index = 0; index < tasks.size(); ++index) {
        const IncomingTask& first = tasks[index];
        const IncomingTask& second = again.tasks[index].incoming;
        check(first.task.text == second.task.text && first.task.priority == second.task.priority &&
              first.task.category == second.task.category && first.task.due == second.task.due &&
              first.task.done == second.task.done && first.notes == second.notes &&
              first.uid == second.uid);
    }
}

}  // namespace fuzz
