#pragma once

namespace console {

// A rectangle of cells, its edges included (0-based).
struct Box {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;

    bool contains(int row, int column) const {
        return row >= top && row <= bottom && column >= left && column <= right;
    }

    friend bool operator==(const Box&, const Box&) = default;
};

}  // namespace console
