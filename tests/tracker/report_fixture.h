#pragma once

#include <memory>
#include <string>

#include "tests/tracker/task_file_fixture.h"
#include "tracker/store/task_store.h"

namespace tracker_test {

// The day the reports are made on: Monday, March 2nd, 2026.
inline constexpr tracker::Date report_today{2026, 3, 2};

// A small task file for the reports: categories and none, every priority
// band, tasks overdue, due today, this week and this month, finished ones, a
// text of the full 70 characters and notes long enough to run over a page.
inline void fill_report_fixture(tracker::TaskStore& store) {
    const auto add = [&store](std::string text, int priority, std::string category,
                              std::optional<tracker::Date> due, std::optional<tracker::Date> done,
                              std::string notes = {}) {
        tracker::Task task = make_task(std::move(text), priority, std::move(category));
        task.due = due;
        task.done = done;
        const tracker::Task added = store.add(task);
        if (!notes.empty()) {
            store.set_notes(added, notes);
        }
    };
    const auto on = [](int days) { return tracker::add_days(report_today, days); };
    add("Send the Miller estimate", 1, "CLIENTS", on(-3), std::nullopt,
        "Call Ann Miller first: 555-0142.\nShe wants the oak, not the pine.");
    add("Pay the property tax", 2, "TAXES", on(0), std::nullopt);
    add("Order lumber for the Hendricks porch, pressure treated, twelve-footers", 3, "CLIENTS",
        on(2), std::nullopt);
    add("Fix the gutter over the back door", 4, "HOUSE", on(9), std::nullopt);
    add("Renew the truck's registration", 5, "", on(-20), std::nullopt);
    add("Plan the spring crew schedule", 6, "OFFICE", on(24), std::nullopt);
    add("Read the new building code", 9, "", std::nullopt, std::nullopt);
    add("Quarterly estimated payment", 2, "TAXES", on(-10), on(-8));
    add("Replace the porch light", 5, "HOUSE", std::nullopt, on(-1),
        "Bought a motion sensor light at the hardware store.");
    std::string minutes;
    for (int line = 1; line <= 70; ++line) {
        minutes += "Minute " + std::to_string(line) + " of the crew meeting, as written down.\n";
    }
    add("File the crew meeting minutes", 7, "OFFICE", on(5), std::nullopt, minutes);
}

}  // namespace tracker_test
