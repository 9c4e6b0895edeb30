#pragma once

// The main window's own messages. On Windows they go through the system to the window's
// handle (the sent one with SendMessageA, the posted ones with PostMessageA) and arrive in its
// window procedure. Elsewhere the posted ones arrive as queued calls, and the sent one is
// handled before the sender goes on. Either way the window hands them to
// TDownloadAttempt::Perform.

#ifdef _WIN32
#include <windows.h>  // WM_USER
#else
constexpr unsigned WM_USER = 0x400;
#endif

constexpr unsigned WM_DOWNLOAD_DONE = WM_USER + 1;    // posted by the worker
constexpr unsigned WM_DOWNLOAD_FAILED = WM_USER + 2;  // posted by the worker
constexpr unsigned WM_START_DOWNLOAD = WM_USER + 3;   // sent by the drop target
// The gauge's new percentage in the first parameter; posted on the worker's behalf.
constexpr unsigned WM_DOWNLOAD_PROGRESS = WM_USER + 4;
// The video arrived but could not replace the older file (another program holds it); the
// download is kept beside it. Posted by the worker.
constexpr unsigned WM_DOWNLOAD_NOT_PLACED = WM_USER + 5;
