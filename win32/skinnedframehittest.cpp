#include "skinnedframe.h"

#include <windowsx.h>

#include <algorithm>

// Where the frame's parts are, what is under the pointer, and the frame's own moves: the
// buttons held with the mouse, roll-up and maximise.

namespace {

RECT Sized(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
}

}  // namespace

// The buttons sit in the caption as the Linux frame lays them out: the system-menu button at the
// left margin; minimise, maximise and roll-up at the right, then close a little apart, so that
// it is not hit by a near miss.
RECT TSkinnedFrame::ButtonRect(Button button) const {
    RECT frame{};
    GetWindowRect(window_, &frame);
    const int border = scaled_.BorderWidth;
    const int width = scaled_.ButtonWidth;
    const int top = border + (scaled_.CaptionHeight - scaled_.ButtonHeight) / 2;
    const int captionRight = frame.right - frame.left - border;
    const int closeLeft = captionRight - scaled_.ButtonMargin - width;
    const int rollLeft = closeLeft - 4 * scaled_.ButtonSpacing - width;
    int left = 0;
    switch (button) {
        case SystemMenuButton:
            left = border + scaled_.ButtonMargin;
            break;
        case CloseButton:
            left = closeLeft;
            break;
        case RollButton:
            left = rollLeft;
            break;
        case MaximizeButton:
            left = rollLeft - scaled_.ButtonSpacing - width;
            break;
        case MinimizeButton:
            left = rollLeft - 2 * (scaled_.ButtonSpacing + width);
            break;
        default:
            return {};
    }
    return Sized(left, top, width, scaled_.ButtonHeight);
}

TSkinnedFrame::Button TSkinnedFrame::ButtonAt(POINT windowPoint) const {
    for (int b = 0; b < ButtonCount; ++b) {
        const RECT place = ButtonRect(static_cast<Button>(b));
        if (PtInRect(&place, windowPoint))
            return static_cast<Button>(b);
    }
    return NoButton;
}

// The frame parts under a point, for the system: buttons, borders that size the window, the
// caption that moves it.
LRESULT TSkinnedFrame::HitTest(POINT screenPoint) const {
    RECT frame{};
    GetWindowRect(window_, &frame);
    const POINT at = ToWindow(screenPoint);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    static constexpr LRESULT ButtonHits[ButtonCount]{HTSYSMENU, HTMINBUTTON, HTMAXBUTTON, HTBORDER,
                                                     HTCLOSE};
    const Button button = ButtonAt(at);
    if (button != NoButton)
        return ButtonHits[button];

    const int border = scaled_.BorderWidth;
    const bool onBorder =
        at.x < border || at.y < border || at.x >= width - border || at.y >= height - border;
    if (onBorder && IsNormalState()) {
        // Near a corner a press takes both edges, so the grip is wider than the thin border.
        const int grip = std::max(border, scaled_.CornerGrip);
        const bool left = at.x < grip;
        const bool right = at.x >= width - grip;
        // Rolled up, the height is the caption's: only the width may change.
        const bool top = !rolledUp_ && at.y < grip;
        const bool bottom = !rolledUp_ && at.y >= height - grip;
        if (top && left)
            return HTTOPLEFT;
        if (top && right)
            return HTTOPRIGHT;
        if (bottom && left)
            return HTBOTTOMLEFT;
        if (bottom && right)
            return HTBOTTOMRIGHT;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
    }
    if (at.y < border + scaled_.CaptionHeight)
        return HTCAPTION;
    return onBorder ? HTBORDER : HTCLIENT;
}

bool TSkinnedFrame::HandleMouse(UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_NCMOUSEMOVE: {
            const Button under = ButtonAt(ToWindow({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
            if (!trackingLeave_) {
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE | TME_NONCLIENT, window_, 0};
                trackingLeave_ = TrackMouseEvent(&track) != FALSE;
            }
            if (under != hover_) {
                hover_ = under;
                Redraw();
            }
            return false;
        }
        case WM_NCMOUSELEAVE:
            trackingLeave_ = false;
            if (hover_ != NoButton) {
                hover_ = NoButton;
                Redraw();
            }
            return false;
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK: {
            const Button button = ButtonAt(ToWindow({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
            if (button == NoButton)
                return false;
            if (ButtonEnabled(button)) {
                pressed_ = button;
                pressedInside_ = true;
                SetCapture(window_);
                Redraw();
            }
            result = 0;
            return true;
        }
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP: {
            if (pressed_ == NoButton)
                return false;
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(window_, &at);
            const bool inside = ButtonAt(ToWindow(at)) == pressed_;
            if (message == WM_MOUSEMOVE) {
                if (inside != pressedInside_) {
                    pressedInside_ = inside;
                    Redraw();
                }
            } else {
                const Button button = pressed_;
                pressed_ = NoButton;
                ReleaseCapture();
                Redraw();
                if (inside)
                    Press(button);
            }
            result = 0;
            return true;
        }
        case WM_CAPTURECHANGED:
            if (pressed_ != NoButton && reinterpret_cast<HWND>(lParam) != window_) {
                pressed_ = NoButton;
                Redraw();
            }
            return false;
        default:
            return false;
    }
}

// The system would maximise a window with a sizing frame past the monitor's edges by that frame,
// and over the taskbar: this frame is painted inside the window, so the window is held to the
// work area. The position is the system's: relative to the monitor's own corner.
void TSkinnedFrame::LimitToWorkArea(MINMAXINFO& limits) const {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &info))
        return;
    limits.ptMaxPosition = {info.rcWork.left - info.rcMonitor.left,
                            info.rcWork.top - info.rcMonitor.top};
    limits.ptMaxSize = {info.rcWork.right - info.rcWork.left, info.rcWork.bottom - info.rcWork.top};
}

void TSkinnedFrame::ToggleMaximized() {
    if (IsZoomed(window_)) {
        ShowWindow(window_, SW_RESTORE);
    } else {
        RollDown();
        ShowWindow(window_, SW_MAXIMIZE);
    }
}

void TSkinnedFrame::RollUp() {
    if (rolledUp_ || !IsNormalState())
        return;
    RECT frame{};
    GetWindowRect(window_, &frame);
    unrolledHeight_ = frame.bottom - frame.top;
    rolledUp_ = true;
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, OuterSize(0, 0).cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    Redraw();
}

void TSkinnedFrame::RollDown() {
    if (!rolledUp_)
        return;
    rolledUp_ = false;
    RECT frame{};
    GetWindowRect(window_, &frame);
    // Unrolled where the caption now stands: the user may have moved it while rolled up.
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, unrolledHeight_,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    Redraw();
}

void TSkinnedFrame::ToggleRolledUp() {
    if (rolledUp_)
        RollDown();
    else
        RollUp();
}
