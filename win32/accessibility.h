#pragma once

#include <windows.h>

#include <functional>
#include <string>

// What the system's accessibility (a screen reader, a test tool) is told about a window whose
// parts are painted rather than windows of their own: the skinned frame's buttons, the drop
// picture. Everything else comes from the system's own description of the window, so its child
// windows and their names stay as the system gives them.

// The painted parts of a window, each a push button a reader can name, find and press.
struct PaintedButtons {
    int Count = 0;
    std::function<std::string(int)> Name;  // what the button does now
    std::function<RECT(int)> ScreenRect;   // where it is on the screen
    std::function<bool(int)> Enabled;
    // Asked from the reader's call: the press is to be carried out once that call has returned
    // (posted), because a button may open a menu, which stays open in a loop of its own.
    std::function<void(int)> Press;
};

// The answer to WM_GETOBJECT for the window's client area: the system's description of it,
// with `role` (a ROLE_SYSTEM_ value, 0 to keep the system's) and the window's text as its name
// when a role is given, and the painted buttons added after its child windows. Returns 0 for
// any other object asked for, and then the caller passes the message on to DefWindowProc.
LRESULT AnswerAccessibleObject(HWND window, WPARAM wParam, LPARAM lParam, long role,
                               const PaintedButtons* buttons = nullptr);
