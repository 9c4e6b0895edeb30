#pragma once

#include <windows.h>

#include <vector>

#include "placement.h"

// The monitors as the system has them, and the scale of a window.

// The dots per inch of the window's monitor (96 at 100 %). Where the system cannot say it per
// window (before Windows 10, 1607), the system's own, which is what a system-aware program is
// given there.
int WindowDpi(HWND window);

// A design value (at 96 dots per inch) at this scale.
inline int ScaledTo(int dpi, int value) {
    return MulDiv(value, dpi, 96);
}

// Every monitor, its whole area and its work area.
std::vector<TMonitorArea> Monitors();

// The monitor that holds the window: its whole area and its work area.
TMonitorArea MonitorOf(HWND window);

TArea ToArea(const RECT& rect);
