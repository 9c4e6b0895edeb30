#include "monitors.h"

namespace {

using DpiForWindowFunction = UINT(WINAPI*)(HWND);

// GetDpiForWindow, where the system has it: looked up at run time, so that the program still
// starts on systems before it (its import would stop the loader there).
DpiForWindowFunction DpiForWindow() {
    static const DpiForWindowFunction function = [] {
        HMODULE user = GetModuleHandleA("user32.dll");
        FARPROC found = user ? GetProcAddress(user, "GetDpiForWindow") : nullptr;
        // GetProcAddress knows no types: the pointer goes through the generic function type
        // to the one the system documents for this name.
        return reinterpret_cast<DpiForWindowFunction>(reinterpret_cast<void (*)()>(found));
    }();
    return function;
}

TMonitorArea Described(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info))
        return {};
    return {ToArea(info.rcMonitor), ToArea(info.rcWork)};
}

BOOL CALLBACK CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    reinterpret_cast<std::vector<TMonitorArea>*>(list)->push_back(Described(monitor));
    return TRUE;
}

}  // namespace

int WindowDpi(HWND window) {
    if (const DpiForWindowFunction function = DpiForWindow()) {
        if (const UINT dpi = function(window))
            return static_cast<int>(dpi);
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

std::vector<TMonitorArea> Monitors() {
    std::vector<TMonitorArea> monitors;
    EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

TMonitorArea MonitorOf(HWND window) {
    return Described(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

TArea ToArea(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}
