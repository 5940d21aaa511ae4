#include "tracker/store/read_ahead.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tracker {

namespace {

// Batches of tasks pass between the threads, so that they meet once a batch
// rather than once a task; each batch's strings keep their room for the next.
constexpr std::size_t batch_size = 256;
constexpr std::size_t batch_count = 3;
// Long notes end a batch early and give their room back once used, so that
// what is held stays small whatever the notes.
constexpr std::size_t batch_notes_bytes = 256 * 1024;
constexpr std::size_t kept_notes_room = 16 * 1024;

struct Batch {
    std::vector<ReadAheadTask> tasks;
    std::size_t count = 0;
};

}  // namespace

void each_read_ahead(const std::function<bool(ReadAheadTask&)>& read,
                     const std::function<void(const ReadAheadTask&)>& use) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Batch> free;
    for (std::size_t made = 0; made < batch_count; ++made) {
        free.push_back(Batch{std::vector<ReadAheadTask>(batch_size), 0});
    }
    std::deque<Batch> full;
    bool ended = false;    // the reader has handed on its last batch
    bool stopped = false;  // the user of the tasks gave up
    std::exception_ptr failure;

    std::thread reader([&] {
        for (bool more = true; more;) {
            Batch batch;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !free.empty() || stopped; });
                if (stopped) {
                    return;
                }
                batch = std::move(free.back());
                free.pop_back();
            }
            // The tasks read before a failure are handed on, then the failure.
            std::exception_ptr failed;
            batch.count = 0;
            std::size_t notes_bytes = 0;
            try {
                while (batch.count < batch.tasks.size() && notes_bytes < batch_notes_bytes &&
                       (more = read(batch.tasks[batch.count]))) {
                    notes_bytes += batch.tasks[batch.count].notes.size();
                    ++batch.count;
                }
            } catch (...) {
                failed = std::current_exception();
                more = false;
            }
            {
                const std::lock_guard lock(mutex);
                full.push_back(std::move(batch));
                failure = failed;
                ended = !more;
            }
            changed.notify_all();
        }
    });

    try {
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !full.empty() || ended; });
                if (full.empty()) {
                    break;
                }
                batch = std::move(full.front());
                full.pop_front();
            }
            for (std::size_t index = 0; index < batch.count; ++index) {
                use(batch.tasks[index]);
                if (batch.tasks[index].notes.capacity() > kept_notes_room) {
                    std::string().swap(batch.tasks[index].notes);
                }
            }
            {
                const std::lock_guard lock(mutex);
                free.push_back(std::move(batch));
            }
            changed.notify_all();
        }
    } catch (...) {
        {
            const std::lock_guard lock(mutex);
            stopped = true;
        }
        changed.notify_all();
        reader.join();
        throw;
    }
    reader.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace tracker
