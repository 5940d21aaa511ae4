#pragma once

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "console/files/output_file.h"

namespace console {

// An output file as a stream, so that a long output is written as it goes.
class OutputStream final : private std::streambuf, public std::ostream {
public:
    explicit OutputStream(OutputFile& file) : std::ostream(this), file_(file) {
        setp(buffer_, buffer_ + sizeof buffer_);
    }

private:
    int overflow(int byte) override {
        sync();
        if (byte != std::char_traits<char>::eof()) {
            *pptr() = static_cast<char>(byte);
            pbump(1);
        }
        return 0;
    }
    int sync() override {
        file_.write(std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
        setp(buffer_, buffer_ + sizeof buffer_);
        return 0;
    }

    OutputFile& file_;
    char buffer_[65536];
};

}  // namespace console
