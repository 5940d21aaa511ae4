#include "tracker/sync/sync_run.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <unordered_map>

#include "tracker/store/task_store.h"
#include "tracker/sync/collection_discovery.h"
#include "tracker/sync/http_client.h"
#include "tracker/sync/password_source.h"
#include "tracker/sync/sync_merge.h"
#include "tracker/sync/sync_plan.h"
#include "tracker/sync/sync_settings.h"
#include "tracker/sync/sync_status.h"
#include "tracker/sync/webdav_xml.h"

namespace tracker {

namespace {

constexpr std::size_t multiget_batch = 500;
constexpr int send_attempts = 3;  // a server that keeps answering 412 stops the sync

const std::vector<std::string> xml_headers = {"Content-Type: application/xml; charset=utf-8"};

std::int64_t now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::string stamp() {
    const std::time_t time = std::time(nullptr);
    std::tm parts{};
    localtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

// The path part of an href, as the status keeps it.
std::string href_path(const std::string& href) {
    return href.starts_with("http://") || href.starts_with("https://") ? url_path(href) : href;
}

// A name for a new item: its UID, with what needs no escaping in a URL.
std::string item_name(const std::string& uid) {
    std::string name;
    for (const char c : uid) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        name += plain ? c : '-';
    }
    return name.substr(0, 120);
}

// A UID no other task of any file shares: one made of a task's id and
// creation time is unique within its file only.
std::string random_uid() {
    std::ifstream random("/dev/urandom", std::ios::binary);
    unsigned char bytes[16] = {};
    if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
        throw SyncError("cannot read /dev/urandom to name a new task");
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // a version 4 UUID
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    std::string uid;
    const char* digits = "0123456789abcdef";
    for (std::size_t at = 0; at < sizeof bytes; ++at) {
        if (at == 4 || at == 6 || at == 8 || at == 10) {
            uid += '-';
        }
        uid += digits[bytes[at] >> 4];
        uid += digits[bytes[at] & 0x0F];
    }
    return uid;
}

struct Fetched {
    std::string etag;
    std::string text;
};

class SyncRun {
public:
    SyncRun(SyncStatus& status, HttpClient& client, std::string collection, Date today)
        : status_(status),
          client_(client),
          collection_(std::move(collection)),
          collection_path_(url_path(collection_)),
          today_(today) {
        if (!collection_path_.ends_with('/')) {
            collection_path_ += '/';
            collection_ += '/';
        }
    }

    SyncReport run() {
        const auto start = std::chrono::steady_clock::now();
        const RemoteListing listing = list(status_.setting(sync_setting::token).value_or(""));
        const std::vector<SyncedItem> items = status_.items();
        refuse_emptied_collection(listing, items);
        for (const TaskId series : status_.series_without_uid()) {
            status_.give_uid(series, random_uid());
        }
        const SyncPlan plan = plan_sync(items, status_.deletions(), status_.tasks(), listing);
        fetch(plan.to_fetch);
        for (const auto& step : plan.steps) {
            if (step.step == SyncStep::receive_new) {
                names_.insert(step.href);
                if (const auto found = fetched_.find(step.href); found != fetched_.end()) {
                    if (const auto item = read_item(found->second.text)) {
                        new_by_uid_.emplace(item->uid, step.href);
                    }
                }
            }
        }
        for (const auto& item : status_.items()) {
            names_.insert(item.href);
        }
        for (const auto& step : plan.steps) {
            take(step);
        }
        status_.link_unlinked_occurrences();
        // The token moves only once everything up to it is here: a sync cut
        // off before asks again from the old one.
        if (report_.left == 0 && !new_token_.empty()) {
            status_.set_setting(sync_setting::token, new_token_);
        }
        report_.requests = client_.requests_sent();
        report_.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return report_;
    }

private:
    // A collection found empty that held this file's tasks was more likely
    // replaced or wiped by mistake than emptied task by task: deleting every
    // task here to match would lose them all.
    void refuse_emptied_collection(const RemoteListing& listing,
                                   const std::vector<SyncedItem>& items) {
        const auto synced = std::count_if(items.begin(), items.end(),
                                          [](const SyncedItem& item) { return item.task; });
        if (listing.complete && listing.items.empty() && synced > 0) {
            throw SyncError("the collection " + collection_ + " is empty, though " +
                            std::to_string(synced) +
                            " tasks were synced with it; nothing was deleted here. To send "
                            "every task to it again, give its address with --url again");
        }
    }

    // The items changed since `token` (all of them without one), by the
    // collection's sync token where the server offers it, else by ETags.
    RemoteListing list(const std::string& token) {
        if (!token.empty()) {
            if (auto listing = by_token(token)) {
                return *listing;
            }
        }
        if (auto listing = by_token("")) {
            return *listing;
        }
        const HttpResponse response = client_.send(
            "PROPFIND", collection_, {"Depth: 1", xml_headers.front()}, etag_propfind_request());
        const auto answer = response.status == 207 ? read_multistatus(response.body) : std::nullopt;
        if (!answer) {
            throw SyncError(status_problem(response, "listing the collection")
                                .value_or(collection_ + " gave no list of its items"));
        }
        RemoteListing listing;
        for (const auto& resource : answer->resources) {
            if (!resource.is_collection && resource.status == 200) {
                listing.items.emplace(href_path(resource.href), resource.etag);
            }
        }
        return listing;
    }

    std::optional<RemoteListing> by_token(const std::string& token) {
        const HttpResponse response =
            client_.send("REPORT", collection_, {"Depth: 0", xml_headers.front()},
                         sync_collection_request(token));
        if (response.status == 401 || response.status == 404 || response.status >= 500) {
            throw SyncError(*status_problem(response, "listing the collection"));
        }
        // Anything else but a list: no sync tokens here, or the token expired.
        const auto answer = response.status == 207 ? read_multistatus(response.body) : std::nullopt;
        if (!answer || answer->sync_token.empty()) {
            return std::nullopt;
        }
        RemoteListing listing;
        listing.complete = token.empty();
        for (const auto& resource : answer->resources) {
            const std::string href = href_path(resource.href);
            if (href == collection_path_ || resource.is_collection) {
                continue;
            }
            if (resource.status == 404) {
                listing.removed.insert(href);
            } else {
                listing.items.emplace(href, resource.etag);
            }
        }
        new_token_ = answer->sync_token;
        return listing;
    }

    void fetch(const std::vector<std::string>& hrefs) {
        for (std::size_t first = 0; first < hrefs.size(); first += multiget_batch) {
            const std::vector<std::string> batch(
                hrefs.begin() + static_cast<std::ptrdiff_t>(first),
                hrefs.begin() +
                    static_cast<std::ptrdiff_t>(std::min(hrefs.size(), first + multiget_batch)));
            const HttpResponse response = client_.send(
                "REPORT", collection_, {"Depth: 1", xml_headers.front()}, multiget_request(batch));
            const auto answer =
                response.status == 207 ? read_multistatus(response.body) : std::nullopt;
            if (!answer) {
                throw SyncError(status_problem(response, "sending the tasks")
                                    .value_or(collection_ + " sent no tasks"));
            }
            for (const auto& resource : answer->resources) {
                const std::string href = href_path(resource.href);
                if (resource.status == 200 && !resource.calendar_data.empty()) {
                    fetched_[href] = {resource.etag, resource.calendar_data};
                } else {
                    fetched_.erase(href);
                }
            }
        }
    }

    std::optional<Fetched> fetch_one(const std::string& href) {
        fetched_.erase(href);
        fetch({href});
        const auto found = fetched_.find(href);
        return found != fetched_.end() ? std::optional(found->second) : std::nullopt;
    }

    std::optional<Fetched> fetched(const std::string& href) {
        const auto found = fetched_.find(href);
        return found != fetched_.end() ? std::optional(found->second) : std::nullopt;
    }

    // PUT; the new ETag, or nothing on a 412 (changed or there meanwhile).
    std::optional<std::string> put(const std::string& href, const std::string& text,
                                   const std::string& condition) {
        const HttpResponse response =
            client_.send("PUT", url_origin(collection_) + href,
                         {"Content-Type: text/calendar; charset=utf-8", condition}, text);
        if (response.status == 412) {
            return std::nullopt;
        }
        if (const auto problem = status_problem(response, "storing a task")) {
            throw SyncError(*problem);
        }
        return response.etag;
    }

    void take(const PlannedStep& step) {
        switch (step.step) {
            case SyncStep::send_deletion:
                return send_deletion(step.href, step.etag);
            case SyncStep::forget:
                return status_.forget(step.href);
            case SyncStep::remove_here:
                if (status_.remove(step.href, step.task->id, step.task->version)) {
                    ++report_.deleted_here;
                } else {
                    ++report_.left;
                }
                return;
            case SyncStep::send_again:
                return send_new(*step.task, step.href);
            case SyncStep::receive:
                return receive(step);
            case SyncStep::merge:
                if (const auto item = fetched(step.href)) {
                    return merge(step.href, *item, *step.task, read_item(step.item->base));
                }
                return send_new(*step.task, step.href);  // deleted there meanwhile
            case SyncStep::send_change:
                return send_change(step);
            case SyncStep::send_new:
                return send_new(*step.task, "");
            case SyncStep::restore_here:
            case SyncStep::receive_new:
                if (!paired_.contains(step.href)) {
                    if (const auto item = fetched(step.href)) {
                        add(step.href, *item);
                    }
                }
                return;
        }
    }

    void send_deletion(const std::string& href, const std::string& etag) {
        const HttpResponse response =
            client_.send("DELETE", url_origin(collection_) + href, {"If-Match: " + etag}, "");
        if (response.status == 412) {  // changed there since: the task comes back
            if (const auto item = fetch_one(href)) {
                add(href, *item);
                return;
            }
        } else if (response.status != 404) {
            if (const auto problem = status_problem(response, "deleting a task")) {
                throw SyncError(*problem);
            }
            ++report_.deleted_there;
        }
        status_.forget(href);
    }

    void add(const std::string& href, const Fetched& item) {
        const auto task = read_item(item.text);
        if (!task) {
            status_.keep_other(href, item.etag, item.text);
            return;
        }
        status_.add(href, item.etag, item.text, task->fields, task->uid, task->created);
        ++report_.received;
    }

    void receive(const PlannedStep& step) {
        const auto item = fetched(step.href);
        const auto task = item ? read_item(item->text) : std::nullopt;
        if (!task) {  // gone, or no task any more, since it was listed
            if (status_.remove(step.href, step.task->id, step.task->version)) {
                ++report_.deleted_here;
            }
            return;
        }
        if (status_.keep(step.href, item->etag, item->text, step.task->id, step.task->version,
                         &task->fields)) {
            ++report_.received;
        } else {
            ++report_.left;
        }
    }

    void send_change(const PlannedStep& step) {
        const LocalTask& task = *step.task;
        const std::string text = item_with(step.item->base, task.fields, task.changed, now());
        if (const auto etag = put(step.href, text, "If-Match: " + step.item->etag)) {
            keep_sent(step.href, *etag, text, task);
            return;
        }
        if (const auto item = fetch_one(step.href)) {
            merge(step.href, *item, task, read_item(step.item->base));
        } else {
            send_new(task, step.href);
        }
    }

    void keep_sent(const std::string& href, const std::string& etag, const std::string& text,
                   const LocalTask& task) {
        if (status_.keep(href, etag, text, task.id, task.version, nullptr)) {
            ++report_.sent;
        } else {
            ++report_.left;
        }
    }

    // A task the server has not seen, under `href` or a name made from its UID.
    void send_new(LocalTask task, std::string href) {
        if (!task.has_uid) {
            task.uid = random_uid();
            task.has_uid = true;
            status_.give_uid(task.id, task.uid);
        }
        if (href.empty()) {
            if (const auto same = new_by_uid_.find(task.uid); same != new_by_uid_.end()) {
                // Sent before by a sync cut off, or come from another file.
                paired_.insert(same->second);
                if (const auto item = fetched(same->second)) {
                    return merge(same->second, *item, task, std::nullopt);
                }
            }
            href = collection_path_ + item_name(task.uid) + ".ics";
            for (int suffix = 2; names_.contains(href); ++suffix) {
                href =
                    collection_path_ + item_name(task.uid) + "-" + std::to_string(suffix) + ".ics";
            }
        }
        names_.insert(href);
        const std::string text = new_item(task.fields, task.uid, task.created, task.changed, now());
        if (const auto etag = put(href, text, "If-None-Match: *")) {
            keep_sent(href, *etag, text, task);
            return;
        }
        const auto item = fetch_one(href);
        const auto there = item ? read_item(item->text) : std::nullopt;
        if (there && there->uid == task.uid) {
            merge(href, *item, task, std::nullopt);
            return;
        }
        send_new(task, "");  // the name is another item's: a new one
    }

    // Both sides changed: merged against the base, then written where it
    // differs, again on a 412 until the server holds still.
    void merge(const std::string& href, Fetched item, const LocalTask& task,
               const std::optional<ItemTask>& base) {
        const std::optional<TaskwrightFields> base_fields =
            base ? std::optional(base->fields) : std::nullopt;
        for (int attempt = 0; attempt < send_attempts; ++attempt) {
            const auto there = read_item(item.text);
            if (!there) {
                return send_new(task, "");
            }
            const MergedTask merged = merge_task(base_fields, {task.fields, task.changed},
                                                 {there->fields, there->changed}, today_);
            std::string text = item.text;
            std::string etag = item.etag;
            if (merged.fields != there->fields) {
                text = item_with(item.text, merged.fields, now(), now());
                const auto sent = put(href, text, "If-Match: " + item.etag);
                if (!sent) {
                    const auto again = fetch_one(href);
                    if (!again) {
                        return send_new(task, href);
                    }
                    item = *again;
                    continue;
                }
                etag = *sent;
            }
            const bool written =
                status_.keep(href, etag, text, task.id, task.version,
                             merged.fields != task.fields ? &merged.fields : nullptr);
            if (written) {
                ++report_.merged;
                report_.conflicts += merged.conflicts;
            } else {
                ++report_.left;
            }
            return;
        }
        throw SyncError(href + " keeps changing on the server; try again later");
    }

    SyncStatus& status_;
    HttpClient& client_;
    std::string collection_;
    std::string collection_path_;
    Date today_;
    std::string new_token_;
    std::unordered_map<std::string, Fetched> fetched_;
    std::map<std::string, std::string> new_by_uid_;  // UID → href of items new here
    std::set<std::string> paired_;                   // new items matched with a task here
    std::set<std::string> names_;                    // hrefs in use
    SyncReport report_;
};

std::string chosen_collection(SyncStatus& status, HttpClient& client,
                              const SyncSettings& settings) {
    if (!settings.collection.empty()) {
        return settings.collection;
    }
    const auto found = find_task_collections(client, settings.url);
    if (found.empty()) {
        throw SyncError("no collection of tasks found at " + settings.url);
    }
    if (found.size() > 1) {
        std::string names;
        for (const auto& collection : found) {
            names += (names.empty() ? "" : ", ") + collection.url;
            if (!collection.name.empty()) {
                names += " (" + collection.name + ")";
            }
        }
        throw SyncError("several collections hold tasks at " + settings.url + ": " + names +
                        "; give one of them with --url");
    }
    status.set_setting(sync_setting::collection, found.front().url);
    return found.front().url;
}

}  // namespace

SyncReport synchronize(const std::filesystem::path& task_file, Date today) {
    TaskStore::open(task_file, today);  // the file checked and at the current schema
    SyncStatus status(task_file);
    try {
        const SyncSettings settings =
            read_sync_settings([&status](const std::string& name) { return status.setting(name); });
        if (settings.url.empty()) {
            throw SyncError(
                "this task file has no server to sync with: give one with "
                "taskwright sync --url ADDRESS");
        }
        HttpOptions options;
        options.ca_file = settings.ca_file;
        options.timeout_seconds = settings.timeout_seconds;
        add_credentials(settings, options);
        HttpClient client(options);
        const std::string collection = chosen_collection(status, client, settings);
        const SyncReport report = SyncRun(status, client, collection, today).run();
        status.set_setting(sync_setting::last, stamp() + " " + describe(report));
        return report;
    } catch (const SyncError& error) {
        status.set_setting(sync_setting::last, stamp() + " failed: " + error.what());
        throw;
    }
}

std::string last_sync_result(const std::filesystem::path& task_file) {
    return SyncStatus(task_file).setting(sync_setting::last).value_or("");
}

}  // namespace tracker
