#pragma once

#include <string>
#include <string_view>

namespace bench {

// The catalog's source (UTF-8, lines ended by LF, the viewer's markup) as a
// pager shows it: colour escapes become SGR sequences, section markers
// vanish, an escaped tilde is one tilde, and the rest stands as the viewer
// shows it. Grey on black (0x07) is the terminal's plain colours. A colour
// carried over a line end is set again at the next line's start and reset at
// each line's end, since a pager draws every line on its own.
std::string markup_to_sgr(std::string_view source);

}  // namespace bench
