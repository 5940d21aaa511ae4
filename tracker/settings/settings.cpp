#include "tracker/settings/settings.h"

namespace tracker {

// In element order: top row to notes block.
Attributes colour_attributes() {
    return {0x1F, 0x1E, 0x17, 0x30, 0x18, 0x1C, 0x70, 0x70, 0x70, 0x74, 0x30, 0x4F, 0x17, 0x71};
}

// Only normal, bright and reverse, which every monochrome screen shows.
Attributes monochrome_attributes() {
    return {0x70, 0x0F, 0x07, 0x70, 0x07, 0x0F, 0x70, 0x70, 0x07, 0x0F, 0x70, 0x0F, 0x07, 0x70};
}

Attributes attributes_in_use(const Settings& settings) {
    switch (settings.colour_set) {
        case ColourSet::colour:
            return colour_attributes();
        case ColourSet::monochrome:
            return monochrome_attributes();
        case ColourSet::own:
            return settings.own_attributes;
    }
    return colour_attributes();
}

}  // namespace tracker
