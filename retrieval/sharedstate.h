#pragma once

#include <atomic>
#include <string>

// Program-wide state shared by the drop target, the window and the download worker.

// The text of the last drop, 8-bit in the system code page. Touched on the UI thread only.
extern std::string DroppedUrl;
// Set from the start of a page fetch until the attempt is back to idle.
extern std::atomic<bool> Downloading;
// Set by Stop; read by the worker thread and by the failure handler.
extern std::atomic<bool> StopPressed;
