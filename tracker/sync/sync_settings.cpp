#include "tracker/sync/sync_settings.h"

#include <charconv>

namespace tracker {

namespace {

int number(const std::optional<std::string>& text, int fallback) {
    int value = 0;
    if (!text ||
        std::from_chars(text->data(), text->data() + text->size(), value).ec != std::errc{} ||
        value < 0) {
        return fallback;
    }
    return value;
}

}  // namespace

SyncSettings read_sync_settings(const SettingReader& setting) {
    SyncSettings settings;
    settings.url = setting(sync_setting::url).value_or("");
    settings.collection = setting(sync_setting::collection).value_or("");
    settings.user = setting(sync_setting::user).value_or("");
    settings.password_command = setting(sync_setting::password_command).value_or("");
    settings.netrc = setting(sync_setting::netrc) == "yes";
    settings.ca_file = setting(sync_setting::ca_file).value_or("");
    settings.timeout_seconds = std::max(1, number(setting(sync_setting::timeout), 60));
    settings.on_open = setting(sync_setting::on_open) == "yes";
    settings.on_close = setting(sync_setting::on_close) == "yes";
    settings.every_minutes = number(setting(sync_setting::every), 0);
    return settings;
}

}  // namespace tracker
