#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/files/file_service.h"

namespace test_support {

// Files kept in memory, for tests of the viewer that do not look at the disk.
class MemoryFiles : public console::FileService {
public:
    std::optional<console::Handle> create_file(const char* name) override {
        created.push_back(name);
        if (refuse_all) {
            return std::nullopt;
        }
        files[name].clear();
        return open(name);
    }
    std::optional<console::Handle> open_file_rw(const char* name) override {
        opened.push_back(name);
        if (refuse_all || files.count(name) == 0) {
            return std::nullopt;
        }
        return open(name);
    }
    void write_bytes(console::Handle handle, const std::uint8_t* data, std::size_t count) override {
        auto& file = files[handles.at(handle)];
        file.insert(file.end(), data, data + count);
    }
    console::WriteFailure close_file(console::Handle handle, console::CancelWatch&) override {
        handles.erase(handle);
        return failure;
    }

    std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<std::string> created;
    std::vector<std::string> opened;
    std::map<console::Handle, std::string> handles;  // open ones
    bool refuse_all = false;
    console::WriteFailure failure;  // what every close reports

private:
    console::Handle open(const std::string& name) {
        handles[next_handle_] = name;
        return next_handle_++;
    }
    console::Handle next_handle_ = 5;
};

}  // namespace test_support
