#pragma once

// On Windows the main window's own messages (windowmessages.h) travel through the system: the
// drop target sends WM_START_DOWNLOAD to the window's handle, the worker posts its outcome to
// it, and the window's native event handler takes them out of the system's message stream.

#ifdef _WIN32

#include <windows.h>

#include <functional>
#include <initializer_list>

class QByteArray;
class QObject;
class QWidget;
class TGetPage;

// The system's handle of the widget's own window, made for it if it has none yet. A child gets
// a window of its own without making its ancestors native too (and with them their other
// children, the browser among them).
HWND NativeWindowHandle(QWidget* widget);

// Watches the widgets' native windows, which Qt may make anew (for the browser's graphics).
// goingAway is called just before one of them is destroyed, while it still exists, so that what
// was registered with the system on it (a drop target) can be withdrawn; changed once every one
// of them has a new window again. The watch is a child of the first widget; delete it to stop.
QObject* WatchNativeWindows(std::initializer_list<QWidget*> widgets,
                            std::function<void()> goingAway, std::function<void()> changed);

// The window the worker's outcome is posted to: its current handle, taken on the UI thread and
// read by the worker when it posts, so a window made anew during a transfer still gets it.
void SetOutcomeWindow(QWidget* window);

// Posts the worker's outcome (WM_DOWNLOAD_DONE or WM_DOWNLOAD_FAILED) to the outcome window's
// handle with PostMessageA, straight from the worker's thread. The system drops a message for a
// window that is gone.
void PostWorkerMessages(TGetPage* worker);

// The window's own message that a native event carries, or 0 for any other event.
unsigned OwnWindowMessage(const QByteArray& eventType, const void* message);

#endif
