/*
 * Blocks until a key's scan code matches an entry of command_table and returns that entry, the
 * first match winning.
 */
#include "viewer/command_table.h"

namespace viewer {

const Command& key_reader(Viewer& viewer) {
    for (;;) {
        const std::uint8_t scan_code = viewer.console.read_key().scan_code;
        for (const Command& command : command_table) {
            if (command.key.scan_code == scan_code) {
                return command;
            }
        }
    }
}

}  // namespace viewer
