#pragma once

#include <windows.h>

// The window classes of the controls Windows has no ready class for: the panels, the gauge and
// the drop picture. Each is a plain child window; the window procedures live in controls.cpp.

namespace controls {

// Registers the classes below once per process.
bool RegisterClasses(HINSTANCE instance);

// TPanel: the button face, with a raised one-pixel bevel when created with PanelRaised. It hands
// its children's notifications (commands, colours, cursors) on to the main window, as a form
// does for every control on it.
constexpr const char* PanelClass = "MossgrabPanel";
constexpr DWORD PanelRaised = 0x0001;  // a style bit of the panel class (SS_ and BS_ alike)

// The area inside the frame that holds every control (826 x 592 at design size): the form's
// white, and the panel's hand-over of notifications.
constexpr const char* ClientAreaClass = "MossgrabClientArea";

// TGauge: a horizontal bar in lime on white with a single border and the percentage on it. Its
// window text is that percentage too, for the system's accessibility and for tests.
constexpr const char* GaugeClass = "MossgrabGauge";
void SetGaugeProgress(HWND gauge, int percent);  // held to 0..100
int GaugeProgress(HWND gauge);

// TImage: the drop picture, stretched over the control. It takes the keyboard focus (shown as
// a dashed rectangle) so that Ctrl+V, or "Paste link" from its menu, can paste a link: the main
// window gets WM_COMMAND with PictureNotifyPaste.
constexpr const char* PictureClass = "MossgrabPicture";
constexpr WORD PictureNotifyPaste = 0x0100;
void SetPictureBitmap(HWND picture, HBITMAP bitmap);  // the picture keeps the bitmap's handle

// The browser's place: white until the browser control covers it.
constexpr const char* BrowserHostClass = "MossgrabBrowserHost";

}  // namespace controls
