#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "accessibility.h"
#include "skin.h"

// The skinned frame around the main window, drawn by GDI from the skin's pictures around the
// client area's own window (ClientRect): the caption with the title, the system-menu button and the
// border icons (minimise, maximise or restore, roll up or down, close), and the borders. Moving and
// sizing are the system's: hit-testing tells it where the caption and the borders are. The
// window passes its messages through HandleMessage first.
//
// Its code, by job: skinnedframe.cpp the messages, the buttons' names and presses;
// skinnedframehittest.cpp places, hit-testing and the frame's own moves (buttons held with the
// mouse, roll-up, maximise); skinnedframepaint.cpp painting; skinnedframemenu.cpp the system menu.
class TSkinnedFrame {
  public:
    enum Button {
        SystemMenuButton,
        MinimizeButton,
        MaximizeButton,
        RollButton,
        CloseButton,
        ButtonCount,
        NoButton = ButtonCount
    };

    TSkinnedFrame(HWND window, HINSTANCE instance);
    ~TSkinnedFrame();
    TSkinnedFrame(const TSkinnedFrame&) = delete;
    TSkinnedFrame& operator=(const TSkinnedFrame&) = delete;

    // The scale of the frame: its metrics and pictures at this many dots per inch (96: the
    // designer's own).
    void SetDpi(int dpi);
    int Dpi() const { return dpi_; }

    // The window's outer size for a client area of this size.
    SIZE OuterSize(int clientWidth, int clientHeight) const;
    // Where the client area's window goes inside the frame, in window coordinates.
    RECT ClientRect() const;

    // True when the frame took the message; result is then the window procedure's answer.
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    void RollUp();
    void RollDown();
    void ToggleRolledUp();
    bool IsRolledUp() const { return rolledUp_; }
    void ToggleMaximized();

    // Opens the system menu below the frame's icon (also Alt+Space) and carries out the
    // chosen command.
    void ShowSystemMenu();
    void ShowSystemMenuAt(POINT screenPoint);

    // A button's place in window coordinates (the window's top-left corner is 0, 0).
    RECT ButtonRect(Button button) const;
    // What a screen reader and a tip call a button now: its action.
    const char* ButtonName(Button button) const;
    const TSkin& Skin() const { return skin_; }

  private:
    LRESULT HitTest(POINT screenPoint) const;
    // The mouse on the frame's buttons: hover, press and release with the mouse captured.
    bool HandleMouse(UINT message, WPARAM, LPARAM lParam, LRESULT& result);
    Button ButtonAt(POINT windowPoint) const;
    bool ButtonEnabled(Button button) const;
    void Press(Button button);
    void Paint(HDC dc);
    void PaintButton(HDC dc, Button button) const;
    void Redraw();
    bool IsNormalState() const;
    void UpdateSystemMenu(HMENU menu) const;
    POINT ToWindow(POINT screenPoint) const;
    void ReleaseScaledParts();
    // Maximised, the window covers the work area of its monitor, frame and all.
    void LimitToWorkArea(MINMAXINFO& limits) const;

    HWND window_;
    HINSTANCE instance_;
    TSkin skin_;
    TSkinLook scaled_;  // the skin's metrics at the frame's scale
    int dpi_ = 96;
    HFONT captionFont_ = nullptr;
    HICON smallIcon_ = nullptr;
    bool active_ = true;
    bool rolledUp_ = false;
    int unrolledHeight_ = 0;
    Button hover_ = NoButton;
    Button pressed_ = NoButton;   // a button held down with the mouse captured
    bool pressedInside_ = false;  // the pointer is still over the held button
    bool trackingLeave_ = false;
    // The buttons as the system's accessibility sees them: named, placed and pressable.
    PaintedButtons accessibleButtons_;
};
