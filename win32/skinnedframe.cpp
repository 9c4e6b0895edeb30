#include "skinnedframe.h"

#include <windowsx.h>

#include <algorithm>

#include "resourceids.h"

namespace {

// A button pressed through the system's accessibility; its number in the first parameter.
constexpr UINT WM_PRESS_FRAME_BUTTON = WM_APP + 1;

RECT Sized(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
}

}  // namespace

TSkinnedFrame::TSkinnedFrame(HWND window, HINSTANCE instance)
    : window_(window), skin_(TSkin::Load(instance)) {
    captionFont_ =
        CreateFontA(-skin_.FontPixelSize, 0, 0, 0, skin_.FontBold ? FW_BOLD : FW_NORMAL, FALSE,
                    FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, skin_.FontFamily.c_str());
    smallIcon_ = static_cast<HICON>(LoadImageA(instance, MOSSGRAB_ICON, IMAGE_ICON, 16, 16, 0));

    accessibleButtons_.Count = ButtonCount;
    accessibleButtons_.Name = [this](int button) {
        return std::string(ButtonName(static_cast<Button>(button)));
    };
    accessibleButtons_.ScreenRect = [this](int button) {
        RECT place = ButtonRect(static_cast<Button>(button));
        RECT frame{};
        GetWindowRect(window_, &frame);
        OffsetRect(&place, frame.left, frame.top);
        return place;
    };
    accessibleButtons_.Enabled = [this](int button) {
        return ButtonEnabled(static_cast<Button>(button));
    };
    accessibleButtons_.Press = [this](int button) {
        PostMessageA(window_, WM_PRESS_FRAME_BUTTON, static_cast<WPARAM>(button), 0);
    };
}

TSkinnedFrame::~TSkinnedFrame() {
    if (captionFont_)
        DeleteObject(captionFont_);
    if (smallIcon_)
        DestroyIcon(smallIcon_);
}

SIZE TSkinnedFrame::OuterSize(int clientWidth, int clientHeight) const {
    return {clientWidth + 2 * skin_.BorderWidth,
            clientHeight + skin_.CaptionHeight + 2 * skin_.BorderWidth};
}

RECT TSkinnedFrame::ClientRect() const {
    RECT frame{};
    GetWindowRect(window_, &frame);
    const int border = skin_.BorderWidth;
    return {border, border + skin_.CaptionHeight,
            std::max(border, static_cast<int>(frame.right - frame.left) - border),
            std::max(border + skin_.CaptionHeight,
                     static_cast<int>(frame.bottom - frame.top) - border)};
}

bool TSkinnedFrame::IsNormalState() const {
    return !IsZoomed(window_) && !IsIconic(window_);
}

POINT TSkinnedFrame::ToWindow(POINT screenPoint) const {
    RECT frame{};
    GetWindowRect(window_, &frame);
    return {screenPoint.x - frame.left, screenPoint.y - frame.top};
}

// The buttons sit in the caption as the Linux frame lays them out: the system-menu button at the
// left margin; minimise, maximise and roll-up at the right, then close a little apart, so that
// it is not hit by a near miss.
RECT TSkinnedFrame::ButtonRect(Button button) const {
    RECT frame{};
    GetWindowRect(window_, &frame);
    const int border = skin_.BorderWidth;
    const int width = skin_.ButtonWidth;
    const int top = border + (skin_.CaptionHeight - skin_.ButtonHeight) / 2;
    const int captionRight = frame.right - frame.left - border;
    const int closeLeft = captionRight - skin_.ButtonMargin - width;
    const int rollLeft = closeLeft - 4 * skin_.ButtonSpacing - width;
    int left = 0;
    switch (button) {
        case SystemMenuButton:
            left = border + skin_.ButtonMargin;
            break;
        case CloseButton:
            left = closeLeft;
            break;
        case RollButton:
            left = rollLeft;
            break;
        case MaximizeButton:
            left = rollLeft - skin_.ButtonSpacing - width;
            break;
        case MinimizeButton:
            left = rollLeft - 2 * (skin_.ButtonSpacing + width);
            break;
        default:
            return {};
    }
    return Sized(left, top, width, skin_.ButtonHeight);
}

const char* TSkinnedFrame::ButtonName(Button button) const {
    switch (button) {
        case SystemMenuButton:
            return "Window menu";
        case MinimizeButton:
            return "Minimise";
        case MaximizeButton:
            return IsZoomed(window_) ? "Restore" : "Maximise";
        case RollButton:
            return rolledUp_ ? "Roll down" : "Roll up";
        case CloseButton:
            return "Close";
        default:
            return "";
    }
}

TSkinnedFrame::Button TSkinnedFrame::ButtonAt(POINT windowPoint) const {
    for (int b = 0; b < ButtonCount; ++b) {
        const RECT place = ButtonRect(static_cast<Button>(b));
        if (PtInRect(&place, windowPoint))
            return static_cast<Button>(b);
    }
    return NoButton;
}

bool TSkinnedFrame::ButtonEnabled(Button button) const {
    return button != RollButton || IsNormalState();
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

    const int border = skin_.BorderWidth;
    const bool onBorder =
        at.x < border || at.y < border || at.x >= width - border || at.y >= height - border;
    if (onBorder && IsNormalState()) {
        // Near a corner a press takes both edges, so the grip is wider than the thin border.
        const int grip = std::max(border, skin_.CornerGrip);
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
    if (at.y < border + skin_.CaptionHeight)
        return HTCAPTION;
    return onBorder ? HTBORDER : HTCLIENT;
}

bool TSkinnedFrame::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_GETOBJECT:
            result = AnswerAccessibleObject(window_, wParam, lParam, 0, &accessibleButtons_);
            return result != 0;
        case WM_PRESS_FRAME_BUTTON:
            if (wParam < ButtonCount)
                Press(static_cast<Button>(wParam));
            result = 0;
            return true;
        case WM_NCCALCSIZE:
            // The whole window is client area: the frame is painted there and told apart by
            // hit-testing, so the system (and a window manager under Wine) adds no frame of
            // its own around it.
            result = 0;
            return true;
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(window_, &paint);
            Paint(dc);
            EndPaint(window_, &paint);
            result = 0;
            return true;
        }
        case WM_ERASEBKGND:
            result = TRUE;  // painted whole in WM_PAINT
            return true;
        case WM_NCACTIVATE:
            active_ = wParam != FALSE;
            Redraw();
            result = TRUE;  // the system draws no frame of its own
            return true;
        case WM_NCHITTEST:
            result = HitTest({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return true;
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
        case WM_NCRBUTTONUP:
            if (wParam == HTCAPTION || wParam == HTSYSMENU) {
                ShowSystemMenuAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
                result = 0;
                return true;
            }
            return false;
        case WM_SYSCOMMAND:
            switch (wParam & 0xfff0) {
                case SC_KEYMENU:
                    // Alt+Space: the frame's own menu, where its icon is.
                    if (lParam == ' ') {
                        ShowSystemMenu();
                        result = 0;
                        return true;
                    }
                    return false;
                case SC_RESTORE:
                    if (rolledUp_ && IsNormalState()) {
                        RollDown();
                        result = 0;
                        return true;
                    }
                    return false;
                case SC_MAXIMIZE:
                    RollDown();
                    return false;
                default:
                    return false;
            }
        case WM_GETMINMAXINFO: {
            // Rolled up, the window is only its caption; the system must not hold it taller.
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            const SIZE smallest = OuterSize(0, 0);
            limits->ptMinTrackSize = {smallest.cx + 6 * skin_.ButtonWidth, smallest.cy};
            return false;
        }
        case WM_SIZE:
        case WM_SETTEXT:
            Redraw();
            return false;
        default:
            return false;
    }
}

void TSkinnedFrame::Press(Button button) {
    switch (button) {
        case SystemMenuButton:
            ShowSystemMenu();
            break;
        case MinimizeButton:
            ShowWindow(window_, SW_MINIMIZE);
            break;
        case MaximizeButton:
            ToggleMaximized();
            break;
        case RollButton:
            ToggleRolledUp();
            break;
        case CloseButton:
            PostMessageA(window_, WM_CLOSE, 0, 0);
            break;
        default:
            break;
    }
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

void TSkinnedFrame::Redraw() {
    InvalidateRect(window_, nullptr, FALSE);  // the client area's window covers its own part
}

void TSkinnedFrame::PaintButton(HDC dc, Button button) const {
    const RECT place = ButtonRect(button);
    TSkin::Glyph glyph = TSkin::Blank;
    switch (button) {
        case MinimizeButton:
            glyph = TSkin::Minimize;
            break;
        case MaximizeButton:
            glyph = IsZoomed(window_) ? TSkin::Restore : TSkin::Maximize;
            break;
        case RollButton:
            glyph = rolledUp_ ? TSkin::RollDown : TSkin::RollUp;
            break;
        case CloseButton:
            glyph = TSkin::Close;
            break;
        default:
            break;
    }
    TSkin::ButtonState state = TSkin::Normal;
    if (!ButtonEnabled(button))
        state = TSkin::Disabled;
    else if (pressed_ == button && pressedInside_)
        state = TSkin::Pressed;
    else if (hover_ == button && pressed_ == NoButton)
        state = TSkin::Hover;
    DrawPicture(dc, skin_.Buttons, ToRect(skin_.ButtonSource(glyph, state)), place);
    if (button == SystemMenuButton && smallIcon_) {
        DrawIconEx(dc, (place.left + place.right - 16) / 2, (place.top + place.bottom - 16) / 2,
                   smallIcon_, 16, 16, 0, nullptr, DI_NORMAL);
    }
}

// Painted off screen and copied in one go, so that the frame never flickers.
void TSkinnedFrame::Paint(HDC windowDc) {
    RECT frame{};
    GetWindowRect(window_, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    if (width <= 0 || height <= 0)
        return;
    HDC dc = CreateCompatibleDC(windowDc);
    HBITMAP canvas = CreateCompatibleBitmap(windowDc, width, height);
    HGDIOBJ oldCanvas = SelectObject(dc, canvas);

    const TSkin::BorderColors& colors = active_ ? skin_.ActiveBorder : skin_.InactiveBorder;
    const int border = skin_.BorderWidth;
    const auto fill = [dc](const RECT& area, COLORREF colour, bool outline) {
        HBRUSH brush = CreateSolidBrush(colour);
        if (outline)
            FrameRect(dc, &area, brush);
        else
            FillRect(dc, &area, brush);
        DeleteObject(brush);
    };
    const RECT all{0, 0, width, height};
    fill(all, ToColorRef(colors.Fill), false);
    fill({border - 1, border - 1, width - border + 1, height - border + 1},
         ToColorRef(colors.Inner), true);
    fill(all, ToColorRef(colors.Outer), true);

    const TSkin::Picture& caption = active_ ? skin_.ActiveCaption : skin_.InactiveCaption;
    const RECT captionArea{border, border, width - border, border + skin_.CaptionHeight};
    DrawPicture(dc, caption, {0, 0, caption.Width, caption.Height}, captionArea);
    for (int b = 0; b < ButtonCount; ++b)
        PaintButton(dc, static_cast<Button>(b));

    char title[512]{};
    GetWindowTextA(window_, title, sizeof title);
    RECT titleArea = captionArea;
    titleArea.left = ButtonRect(SystemMenuButton).right + skin_.TextIndent;
    titleArea.right = ButtonRect(MinimizeButton).left - skin_.TextIndent;
    if (titleArea.right > titleArea.left) {
        HGDIOBJ oldFont = SelectObject(dc, captionFont_);
        SetBkMode(dc, TRANSPARENT);
        // The system's button text and button shadow colours, as a classic caption uses them.
        SetTextColor(dc, GetSysColor(active_ ? COLOR_BTNTEXT : COLOR_BTNSHADOW));
        DrawTextA(dc, title, -1, &titleArea,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        SelectObject(dc, oldFont);
    }
    BitBlt(windowDc, 0, 0, width, height, dc, 0, 0, SRCCOPY);

    SelectObject(dc, oldCanvas);
    DeleteObject(canvas);
    DeleteDC(dc);
}
