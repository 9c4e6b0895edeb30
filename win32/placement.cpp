#include "placement.h"

#include <algorithm>

namespace {

long Overlap(const TArea& a, const TArea& b) {
    const long width = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
    const long height = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
    return width > 0 && height > 0 ? width * height : 0;
}

// How far apart two rectangles are, as the sum of the gaps along each axis.
long Distance(const TArea& a, const TArea& b) {
    const long across = std::max({0L, b.Left - a.Right, a.Left - b.Right});
    const long down = std::max({0L, b.Top - a.Bottom, a.Top - b.Bottom});
    return across + down;
}

}  // namespace

std::size_t HoldingMonitor(const TArea& window, std::span<const TMonitorArea> monitors) {
    std::size_t best = 0;
    long bestOverlap = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const long overlap = Overlap(window, monitors[i].Bounds);
        if (overlap > bestOverlap) {
            best = i;
            bestOverlap = overlap;
        }
    }
    if (bestOverlap > 0)
        return best;
    for (std::size_t i = 1; i < monitors.size(); ++i) {
        if (Distance(window, monitors[i].Bounds) < Distance(window, monitors[best].Bounds))
            best = i;
    }
    return best;
}

TCorner CentredIn(long width, long height, const TArea& area) {
    return {area.Left + std::max(0L, (area.Width() - width) / 2),
            area.Top + std::max(0L, (area.Height() - height) / 2)};
}

TCorner BoxPlace(long width, long height, const TArea& owner,
                 std::span<const TMonitorArea> monitors) {
    if (monitors.empty())
        return {owner.Left, owner.Top};
    return CentredIn(width, height, monitors[HoldingMonitor(owner, monitors)].Work);
}
