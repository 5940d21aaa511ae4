// The sync's settings as the command line changes them.

#include <charconv>
#include <map>

#include "tracker/sync/sync_settings.h"
#include "tracker/sync/sync_status.h"

namespace tracker {

namespace {

bool is_number(const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value >= low &&
           value <= high;
}

}  // namespace

std::optional<std::string> change_sync_settings(const std::filesystem::path& task_file,
                                                const SyncSettingChanges& changes) {
    const std::map<std::string, const char*> names = {
        {"url", sync_setting::url},          {"user", sync_setting::user},
        {"ca-file", sync_setting::ca_file},  {"timeout", sync_setting::timeout},
        {"every", sync_setting::every},      {"on-open", sync_setting::on_open},
        {"on-close", sync_setting::on_close}};
    std::vector<std::pair<std::string, std::string>> writes;
    for (const auto& [name, value] : changes) {
        if (name == "netrc") {
            writes.emplace_back(sync_setting::netrc, "yes");
            writes.emplace_back(sync_setting::password_command, "");
            continue;
        }
        if (name == "password-command") {
            writes.emplace_back(sync_setting::password_command, value);
            writes.emplace_back(sync_setting::netrc, "no");
            continue;
        }
        if (name == "url" && !value.starts_with("http://") && !value.starts_with("https://")) {
            return "--url takes an http:// or https:// address, not '" + value + "'";
        }
        if (name == "timeout" && !is_number(value, 1, 3600)) {
            return "--timeout takes seconds from 1 to 3600, not '" + value + "'";
        }
        if (name == "every" && !is_number(value, 0, 1440)) {
            return "--every takes minutes from 0 (never) to 1440, not '" + value + "'";
        }
        if ((name == "on-open" || name == "on-close") && value != "yes" && value != "no") {
            return "--" + name + " takes yes or no, not '" + value + "'";
        }
        if (name == "ca-file" && !value.empty() && !std::filesystem::exists(value)) {
            return "--ca-file: " + value + ": no such file";
        }
        std::string kept = value;
        if (name == "ca-file" && !value.empty()) {
            kept = std::filesystem::absolute(value).string();
        }
        writes.emplace_back(names.at(name), kept);
    }
    SyncStatus status(task_file);
    for (const auto& [name, value] : writes) {
        if (name == sync_setting::url) {
            status.start_over();  // the same address again too: every task is sent anew
        }
        status.set_setting(name, value);
    }
    return std::nullopt;
}

}  // namespace tracker
