#include "console/files/printer_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace console {

bool is_printer_name(const char* name) {
    std::string_view rest(name);
    if (rest.ends_with(':')) {
        rest.remove_suffix(1);
    }
    constexpr std::array<std::string_view, 3> printers = {"LPT1", "LPT2", "PRN"};
    return std::any_of(printers.begin(), printers.end(), [rest](std::string_view printer) {
        return std::equal(rest.begin(), rest.end(), printer.begin(), printer.end(),
                          [](char typed, char upper) {
                              return std::toupper(static_cast<unsigned char>(typed)) == upper;
                          });
    });
}

}  // namespace console
