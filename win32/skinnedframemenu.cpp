#include "skinnedframe.h"

// The system menu, opened from the frame's icon, Alt+Space or a right click on the caption.

void TSkinnedFrame::UpdateSystemMenu(HMENU menu) const {
    const bool maximized = IsZoomed(window_);
    const bool minimized = IsIconic(window_);
    const auto enable = [menu](UINT command, bool on) {
        EnableMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    enable(SC_RESTORE, maximized || minimized || rolledUp_);
    enable(SC_MOVE, !maximized && !minimized);
    enable(SC_SIZE, !maximized && !minimized && !rolledUp_);
    enable(SC_MINIMIZE, !minimized);
    enable(SC_MAXIMIZE, !maximized);
    enable(SC_CLOSE, true);
}

void TSkinnedFrame::ShowSystemMenu() {
    const RECT icon = ButtonRect(SystemMenuButton);
    RECT frame{};
    GetWindowRect(window_, &frame);
    ShowSystemMenuAt({frame.left + icon.left, frame.top + icon.bottom});
}

void TSkinnedFrame::ShowSystemMenuAt(POINT screenPoint) {
    HMENU menu = GetSystemMenu(window_, FALSE);
    if (!menu)
        return;
    UpdateSystemMenu(menu);
    SetForegroundWindow(window_);
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON,
                       screenPoint.x, screenPoint.y, 0, window_, nullptr));
    if (command != 0)
        SendMessageA(window_, WM_SYSCOMMAND, command, 0);
}
