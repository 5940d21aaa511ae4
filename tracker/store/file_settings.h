#pragma once

#include <optional>
#include <string>

namespace tracker {

// The task file's own settings: values kept in the file for the program
// (sort order, saved filters, report designs, sync), by name. Each write is
// one transaction, committed before it returns.
class FileSettings {
public:
    virtual ~FileSettings() = default;

    virtual std::optional<std::string> setting(const std::string& name) = 0;
    virtual void set_setting(const std::string& name, const std::string& value) = 0;
};

}  // namespace tracker
