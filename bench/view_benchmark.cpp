// The task list's sort and filter at 100,000 tasks, worked out in memory as
// the list screen does on each change: a new sort order, a new filter, a
// saved filter called back (read from its setting text), and a text filter
// typed a letter at a time.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "tracker/view/saved_filters.h"
#include "tracker/view/spec_text.h"
#include "tracker/view/task_view.h"

namespace {

using tracker::Date;
using tracker::FilterSpec;
using tracker::SortField;
using tracker::SortSpec;
using tracker::Task;

constexpr std::size_t task_count = 100'000;
const Date today{1986, 3, 13};

const std::vector<std::string> words = {
    "Call",  "the",  "roofer", "for",     "an",      "estimate",   "Quarterly", "tax",
    "order", "seed", "Renew",  "library", "book",    "Permission", "slip",      "field",
    "trip",  "blue", "wagon",  "meeting", "Clients", "invoice",    "letter",    "Friday"};
const std::vector<std::string> categories = {"HOUSE",   "MONEY",  "CAR",   "SCHOOL", "READING",
                                             "CLIENTS", "GARDEN", "TAXES", "WORK",   ""};

const std::vector<Task>& sample_tasks() {
    static const std::vector<Task> tasks = [] {
        std::mt19937 random(1986);
        auto number = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        std::vector<Task> result(task_count);
        for (std::size_t i = 0; i < result.size(); ++i) {
            Task& task = result[i];
            task.id = static_cast<tracker::TaskId>(i + 1);
            for (int w = number(3, 7); w > 0; --w) {
                task.text +=
                    (task.text.empty() ? "" : " ") + words[static_cast<std::size_t>(number(0, 23))];
            }
            task.priority = number(1, 9);
            task.category = categories[static_cast<std::size_t>(number(0, 9))];
            if (number(1, 10) <= 8) {
                task.due = tracker::add_days(today, number(-200, 400));
            }
            if (number(1, 10) <= 3) {
                task.done = tracker::add_days(today, number(-300, 0));
            }
        }
        return result;
    }();
    return tasks;
}

FilterSpec clients_this_month() {
    FilterSpec filter;
    filter.categories = {"CLIENTS", "MONEY"};
    filter.due = tracker::DueFilter::this_month;
    filter.status = tracker::StatusFilter::open;
    filter.priority = tracker::PriorityFilter::or_higher;
    filter.priority_bound = 3;
    return filter;
}

// Every task shown, the order alternating between two of three keys each.
void change_sort(benchmark::State& state) {
    const auto& tasks = sample_tasks();
    const SortSpec orders[] = {
        {{{SortField::category, false}, {SortField::due, false}, {SortField::text, false}}},
        {{{SortField::text, true}, {SortField::priority, false}}}};
    std::size_t turn = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tracker::compute_view(tasks, orders[turn++ % 2], FilterSpec{}, today));
    }
}
BENCHMARK(change_sort)->Unit(benchmark::kMillisecond);

// From every task to the catalog's example filter and back, in the default order.
void change_filter(benchmark::State& state) {
    const auto& tasks = sample_tasks();
    const FilterSpec filters[] = {clients_this_month(), FilterSpec{}};
    std::size_t turn = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tracker::compute_view(tasks, tracker::default_sort(), filters[turn++ % 2], today));
    }
}
BENCHMARK(change_filter)->Unit(benchmark::kMillisecond);

// Twenty saved filters read from the task file's setting text, one called
// back by its key and applied.
void call_back_saved_filter(benchmark::State& state) {
    const auto& tasks = sample_tasks();
    tracker::SavedFilters saved;
    for (int i = 0; i < 20; ++i) {
        FilterSpec filter = clients_this_month();
        filter.priority_bound = 1 + i % 9;
        filter.phrase = i % 2 == 0 ? "" : words[static_cast<std::size_t>(i)];
        const char key = static_cast<char>(i < 10 ? '0' + i : 'A' + (i - 10));
        saved.save(key, "Filter " + std::to_string(i), filter);
    }
    const std::string setting = saved.to_text();
    const char keys[] = {'7', 'C'};
    std::size_t turn = 0;
    for (auto _ : state) {
        const auto read = tracker::SavedFilters::from_text(setting);
        const tracker::SavedFilter* entry = read.find(keys[turn++ % 2]);
        benchmark::DoNotOptimize(
            tracker::compute_view(tasks, tracker::default_sort(), entry->filter, today));
    }
}
BENCHMARK(call_back_saved_filter)->Unit(benchmark::kMillisecond);

// One letter more of "estimate" each time, capitals ignored, in the text
// only: each letter a whole new view.
void type_text_filter_letter(benchmark::State& state) {
    const auto& tasks = sample_tasks();
    const std::string typed = "estimate";
    std::size_t letters = 0;
    FilterSpec filter;
    filter.phrase_place = tracker::PhrasePlace::text;
    for (auto _ : state) {
        letters = letters % typed.size() + 1;
        filter.phrase = typed.substr(0, letters);
        benchmark::DoNotOptimize(
            tracker::compute_view(tasks, tracker::default_sort(), filter, today));
    }
}
BENCHMARK(type_text_filter_letter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
