#pragma once

#include <chrono>
#include <optional>

#include "console/keys/event.h"

namespace console {

// Tells a double click from two clicks: a press of the same button on the
// same cell within `interval` of the press before. The press after a double
// click starts afresh.
class DoubleClick {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds interval{500};

    // Whether this press makes a double click.
    bool press(const Mouse& mouse, Clock::time_point at = Clock::now()) {
        const bool second = last_ && last_->button == mouse.button && last_->row == mouse.row &&
                            last_->column == mouse.column && at - last_at_ <= interval;
        last_ = second ? std::nullopt : std::optional(mouse);
        last_at_ = at;
        return second;
    }

private:
    std::optional<Mouse> last_;
    Clock::time_point last_at_{};
};

}  // namespace console
