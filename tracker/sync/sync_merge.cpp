#include "tracker/sync/sync_merge.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tracker {

namespace {

std::string shown(const std::optional<Date>& date, const char* none) {
    return date ? to_iso(*date) : none;
}

}  // namespace

MergedTask merge_task(const std::optional<TaskwrightFields>& base, const MergeSide& here,
                      const MergeSide& server, Date today) {
    MergedTask merged;
    const bool server_later = server.changed > here.changed;
    const char* loser = server_later ? "this file" : "the server";
    std::vector<std::string> kept;  // the values that lost, for the notes

    // Each field: taken from the side that changed it; on a conflict from
    // the later side, the other value described for the notes.
    const auto settle = [&](auto field, auto describe) {
        const auto& mine = here.fields.*field;
        const auto& theirs = server.fields.*field;
        if (mine == theirs || (base && theirs == (*base).*field)) {
            merged.fields.*field = mine;
        } else if (base && mine == (*base).*field) {
            merged.fields.*field = theirs;
        } else {
            ++merged.conflicts;
            merged.fields.*field = server_later ? theirs : mine;
            kept.push_back(describe(server_later ? mine : theirs));
        }
    };
    settle(&TaskwrightFields::text, [](const std::string& text) { return "the text: " + text; });
    settle(&TaskwrightFields::priority,
           [](int priority) { return "priority " + std::to_string(priority); });
    settle(&TaskwrightFields::category, [](const std::string& category) {
        return category.empty() ? std::string("no category") : "category " + category;
    });
    settle(&TaskwrightFields::due, [](const std::optional<Date>& due) {
        return due ? "due " + to_iso(*due) : std::string("no due date");
    });
    settle(&TaskwrightFields::done, [](const std::optional<Date>& done) {
        return done ? "done " + shown(done, "") : std::string("not done");
    });
    settle(&TaskwrightFields::repeat, [](const std::string& rule) {
        return rule.empty() ? std::string("no repeat") : "repeat " + rule;
    });
    settle(&TaskwrightFields::repeat_after_done, [](bool after_done) {
        return std::string(after_done ? "repeat after done" : "repeat from the due date");
    });
    settle(&TaskwrightFields::series_uid, [](const std::string& uid) {
        return uid.empty() ? std::string("no series") : "the series " + uid;
    });
    std::string lost_notes;
    settle(&TaskwrightFields::notes, [&lost_notes](const std::string& notes) {
        lost_notes = notes;
        return std::string("these notes:");
    });
    if (!kept.empty()) {
        std::string& notes = merged.fields.notes;
        for (const auto& value : kept) {
            if (!notes.empty() && !notes.ends_with('\n')) {
                notes += '\n';
            }
            notes +=
                "[" + to_iso(today) + ", changed on both sides; " + loser + " had " + value + "]";
        }
        if (!lost_notes.empty()) {
            notes += "\n" + lost_notes;
        }
        notes = notes_within_limit(std::move(notes));
    }
    return merged;
}

}  // namespace tracker
