#pragma once

namespace console {

// LPT1, LPT2 and PRN, in any letter case and with or without a trailing
// colon: the names that go to the print spooler instead of a file.
bool is_printer_name(const char* name);

}  // namespace console
