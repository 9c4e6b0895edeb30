#include "skinnedframe.h"

#include <windowsx.h>

#include <algorithm>

#include "resourceids.h"

namespace {

// A button pressed through the system's accessibility; its number in the first parameter.
constexpr UINT WM_PRESS_FRAME_BUTTON = WM_APP + 1;

}  // namespace

TSkinnedFrame::TSkinnedFrame(HWND window, HINSTANCE instance)
    : window_(window), instance_(instance), skin_(TSkin::Load(instance)) {
    SetDpi(96);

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
    ReleaseScaledParts();
}

void TSkinnedFrame::ReleaseScaledParts() {
    if (captionFont_)
        DeleteObject(captionFont_);
    if (smallIcon_)
        DestroyIcon(smallIcon_);
    captionFont_ = nullptr;
    smallIcon_ = nullptr;
}

// The skin's metrics are the designer's at 96 dots per inch; the pictures are stretched into
// the scaled places when painted.
void TSkinnedFrame::SetDpi(int dpi) {
    const int previous = dpi_;
    dpi_ = dpi;
    const auto scale = [dpi](int value) { return MulDiv(value, dpi, 96); };
    scaled_ = skin_;
    for (int* metric : {&scaled_.BorderWidth, &scaled_.CornerGrip, &scaled_.CaptionHeight,
                        &scaled_.TextIndent, &scaled_.FontPixelSize, &scaled_.ButtonWidth,
                        &scaled_.ButtonHeight, &scaled_.ButtonSpacing, &scaled_.ButtonMargin})
        *metric = scale(*metric);
    if (unrolledHeight_ > 0)
        unrolledHeight_ = MulDiv(unrolledHeight_, dpi, previous);

    ReleaseScaledParts();
    captionFont_ =
        CreateFontA(-scaled_.FontPixelSize, 0, 0, 0, skin_.FontBold ? FW_BOLD : FW_NORMAL, FALSE,
                    FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, skin_.FontFamily.c_str());
    const int icon = scale(16);
    smallIcon_ =
        static_cast<HICON>(LoadImageA(instance_, MOSSGRAB_ICON, IMAGE_ICON, icon, icon, 0));
    Redraw();
}

SIZE TSkinnedFrame::OuterSize(int clientWidth, int clientHeight) const {
    return {clientWidth + 2 * scaled_.BorderWidth,
            clientHeight + scaled_.CaptionHeight + 2 * scaled_.BorderWidth};
}

RECT TSkinnedFrame::ClientRect() const {
    RECT frame{};
    GetWindowRect(window_, &frame);
    const int border = scaled_.BorderWidth;
    return {border, border + scaled_.CaptionHeight,
            std::max(border, static_cast<int>(frame.right - frame.left) - border),
            std::max(border + scaled_.CaptionHeight,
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

// While a modal box has the window disabled no button acts: a close carried out under the box
// would pull the window away from the code that waits for the box.
bool TSkinnedFrame::ButtonEnabled(Button button) const {
    return IsWindowEnabled(window_) && (button != RollButton || IsNormalState());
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
        case WM_NCMOUSEMOVE:
        case WM_NCMOUSELEAVE:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            return HandleMouse(message, wParam, lParam, result);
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
            limits->ptMinTrackSize = {smallest.cx + 6 * scaled_.ButtonWidth, smallest.cy};
            LimitToWorkArea(*limits);
            result = 0;
            return true;
        }
        case WM_SIZE:
        case WM_SETTEXT:
        case WM_ENABLE:
            Redraw();
            return false;
        default:
            return false;
    }
}

void TSkinnedFrame::Press(Button button) {
    // A press asked for before a box disabled the window may arrive while it is open.
    if (!ButtonEnabled(button))
        return;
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
