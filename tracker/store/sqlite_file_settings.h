#pragma once

#include <optional>
#include <string>

#include "tracker/store/sqlite.h"

namespace tracker {

// The settings table of a task file on its connection: values by name, as
// stored (UTF-8 in NFC).
class SqliteFileSettings {
public:
    explicit SqliteFileSettings(sqlite::Database& database) : database_(database) {}

    std::optional<std::string> read(const std::string& name);
    void write(const std::string& name, const std::string& value);

private:
    sqlite::Database& database_;
};

}  // namespace tracker
