#pragma once

// On Windows the main window's own messages (windowmessages.h) travel through the system: the
// drop target sends WM_START_DOWNLOAD to the window's handle, the worker posts its outcome to
// it, and the window's native event handler takes them out of the system's message stream.

#ifdef _WIN32

#include <windows.h>

#include <functional>
#include <initializer_list>

class QByteArray;
class QWidget;
class TGetPage;

// The system's handle of the widget's own window, made for it if it has none yet. A child gets
// a window of its own without making its ancestors native too (and with them their other
// children, the browser among them).
HWND NativeWindowHandle(QWidget* widget);

// Calls changed each time the widgets' native windows have been made anew, once every one of
// them has a window again. Whatever was registered with the system on the old windows (a drop
// target) went with them. Lives as long as the first widget.
void WhenNativeWindowsChange(std::initializer_list<QWidget*> widgets,
                             std::function<void()> changed);

// Posts the worker's outcome (WM_DOWNLOAD_DONE or WM_DOWNLOAD_FAILED) to the window's handle
// with PostMessageA, straight from the worker's thread. The system drops a message for a window
// that is gone.
void PostWorkerMessages(TGetPage* worker, QWidget* window);

// The window's own message that a native event carries, or 0 for any other event.
unsigned OwnWindowMessage(const QByteArray& eventType, const void* message);

#endif
