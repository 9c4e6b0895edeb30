#pragma once

#include <cstddef>
#include <span>

// Where a window goes among the monitors: plain arithmetic on rectangles, so that it can be
// checked with any layout of monitors, not only the ones a test machine has.

struct TArea {
    long Left = 0;
    long Top = 0;
    long Right = 0;
    long Bottom = 0;
    long Width() const { return Right - Left; }
    long Height() const { return Bottom - Top; }
};

struct TMonitorArea {
    TArea Bounds;  // the whole monitor, in the virtual screen's coordinates
    TArea Work;    // what is left of it beside the taskbar and docked bars
};

struct TCorner {
    long Left = 0;
    long Top = 0;
    bool operator==(const TCorner&) const = default;
};

// The monitor that holds a window, as the system decides it: the one the window overlaps most
// (the first of equals); a window on none is held by the nearest. No monitors: index 0 anyway.
std::size_t HoldingMonitor(const TArea& window, std::span<const TMonitorArea> monitors);

// The top-left corner of a box of this size centred in the area. A box larger than the area is
// held at its top or left edge, so that its caption and first buttons stay reachable.
TCorner CentredIn(long width, long height, const TArea& area);

// A message box of this size, centred on the work area of the monitor that holds its owner.
TCorner BoxPlace(long width, long height, const TArea& owner,
                 std::span<const TMonitorArea> monitors);
