#pragma once

// The main window's own messages. Posted ones arrive through a queued connection, the sent
// one is handled before the sender goes on.
constexpr unsigned WM_USER = 0x400;
constexpr unsigned WM_DOWNLOAD_DONE = WM_USER + 1;    // posted by the worker
constexpr unsigned WM_DOWNLOAD_FAILED = WM_USER + 2;  // posted by the worker
constexpr unsigned WM_START_DOWNLOAD = WM_USER + 3;   // sent by the drop target
