#pragma once

// Any bytes read as an exchange file give either a broken file, naming a line
// and holding no task, or tasks that can all be stored; written out again,
// those tasks read back as themselves. Each format's fuzzer checks this with
// its own reader and writer.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tracker/exchange/task_fields.h"
#include "tracker/store/task_identity.h"

namespace fuzz {

inline void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// A task made here may go out under either form of its made identity.
inline bool same_identity(const std::string& first, const std::string& second) {
    const auto made_first = tracker::made_identity_in(first);
    const auto made_second = tracker::made_identity_in(second);
    return first == second || (made_first && made_second && made_first->id == made_second->id &&
                               made_first->created == made_second->created);
}

// `make_reader(std::istream&)` and `make_writer(std::ostream&)` give the
// format's reader and writer.
template <typename MakeReader, typename MakeWriter>
void check_round_trip(const std::uint8_t* data, std::size_t size, MakeReader make_reader,
                      MakeWriter make_writer) {
    using namespace tracker;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const ReadTasks read = read_all(*make_reader(in));
    if (read.broken) {
        check(read.broken->line >= 1 && read.tasks.empty() && read.skipped.empty());
        return;
    }
    std::ostringstream out;
    {
        const auto writer = make_writer(out);
        for (const auto& task : read.tasks) {
            const IncomingTask& incoming = task.incoming;
            check(!refusal_of(incoming));
            OutgoingTask outgoing;
            outgoing.task.text = incoming.text.value_or("x");
            outgoing.task.priority = incoming.priority.value_or(default_priority);
            outgoing.task.category = incoming.category.value_or("");
            outgoing.task.due = incoming.due.value_or(std::nullopt);
            outgoing.task.done = incoming.done.value_or(std::nullopt);
            outgoing.task.repeat = incoming.repeat.value_or("");
            outgoing.task.repeat_after_done = incoming.repeat_after_done.value_or(false);
            outgoing.notes = incoming.notes ? std::string_view(*incoming.notes) : "";
            outgoing.uid = incoming.uid;
            writer->write(outgoing);
        }
        writer->finish();
    }
    std::istringstream again_in(out.str());
    const ReadTasks again = read_all(*make_reader(again_in));
    check(!again.broken && again.skipped.empty() && again.tasks.size() == read.tasks.size());
    for (std::size_t index = 0; index < read.tasks.size(); ++index) {
        const IncomingTask& first = read.tasks[index].incoming;
        const IncomingTask& second = again.tasks[index].incoming;
        check(first.text.value_or("x") == second.text &&
              first.category.value_or("") == second.category.value_or("") &&
              first.due.value_or(std::nullopt) == second.due.value_or(std::nullopt) &&
              first.done.value_or(std::nullopt) == second.done.value_or(std::nullopt) &&
              first.repeat.value_or("") == second.repeat.value_or("") &&
              first.repeat_after_done.value_or(false) == second.repeat_after_done.value_or(false) &&
              same_identity(first.uid, second.uid));
    }
}

}  // namespace fuzz
