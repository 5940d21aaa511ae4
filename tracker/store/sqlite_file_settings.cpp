/*
 * Looks up and upserts one row of the settings table at a time, with the name put in NFC both
 * ways, so a composed and a decomposed spelling of it reach the same row.
 */
#include "tracker/store/sqlite_file_settings.h"

#include "tracker/rules/unicode_text.h"

namespace tracker {

std::optional<std::string> SqliteFileSettings::read(const std::string& name) {
    sqlite::Statement query(database_, "SELECT value FROM settings WHERE name = ?1");
    query.bind(1, in_nfc(name));
    if (!query.step()) {
        return std::nullopt;
    }
    // Copied out first: the reset ends the row.
    auto value = query.text(0);
    query.reset();
    return value;
}

void SqliteFileSettings::write(const std::string& name, const std::string& value) {
    sqlite::Statement write(database_,
                            "INSERT INTO settings (name, value) VALUES (?1, ?2)"
                            " ON CONFLICT (name) DO UPDATE SET value = excluded.value");
    write.bind(1, in_nfc(name)).bind(2, in_nfc(value));
    write.run();
}

}  // namespace tracker
