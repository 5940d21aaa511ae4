#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace tracker {

// The lines of a file read one at a time, without their LF or CR LF, a
// byte-order mark at the start passed over, each checked to be UTF-8 (a
// line that is not breaks the file).
class LineInput {
public:
    explicit LineInput(std::istream& in) : in_(in) {}

    // False at the end of the file.
    bool next(std::string& line);
    // The number of the line last read; 1 is the first.
    std::size_t number() const { return number_; }

private:
    std::istream& in_;
    std::size_t number_ = 0;
};

}  // namespace tracker
