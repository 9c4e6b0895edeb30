#include <windows.h>

#include <algorithm>
#include <array>

#include "keywordbox.h"
#include "unit1.h"

// The keyboard's road through the window, and the keys the window answers before its controls.

bool TForm1::FocusNext(bool forward) {
    // The keyboard's road through the window: keywords, search, the picture to paste a link
    // on, Stop while it shows, then the browser.
    const std::array<HWND, 5> road{edt1, btn1, img1, Button1, wb1};
    HWND current = GetFocus();
    if (current && (current == wb1 || IsChild(wb1, current)))
        current = wb1;
    const auto at = std::find(road.begin(), road.end(), current);
    const std::size_t count = road.size();
    const std::size_t from =
        at == road.end() ? count - 1 : static_cast<std::size_t>(at - road.begin());
    for (std::size_t step = 1; step <= count; ++step) {
        HWND candidate = road[(from + (forward ? step : count - step)) % count];
        if (IsWindowVisible(candidate) && IsWindowEnabled(candidate)) {
            // The browser takes the focus by being activated for the user, so that its page
            // answers keys.
            if (candidate != wb1 || !Browser || !Browser->UIActivate())
                SetFocus(candidate);
            if (candidate == edt1)
                SendMessageA(edt1, EM_SETSEL, 0, -1);
            return true;
        }
    }
    return false;
}

bool TForm1::PreTranslateMessage(MSG& message) {
    if (!handle_ || (message.hwnd != handle_ && !IsChild(handle_, message.hwnd)))
        return false;
    const bool altDown = (HIWORD(message.lParam) & KF_ALTDOWN) != 0;
    // In the browser the page has the keys first; what it leaves comes to the window.
    if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST && Browser &&
        Browser->HasFocus() && Browser->TranslateKey(message))
        return true;
    if (message.hwnd == edt1) {
        switch (KeywordBoxKey(message)) {
            case KeywordKey::Search:
                Attempt->edt1KeyDown(KeyEnter);
                return false;  // the key goes on to the box
            case KeywordKey::Dropped:
                return true;
            case KeywordKey::ToTheBox:
                break;
        }
    }
    switch (message.message) {
        case WM_KEYDOWN:
            if (message.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0)
                return FocusNext(GetKeyState(VK_SHIFT) >= 0);
            // Enter on a focused button presses it, as Space does.
            if (message.wParam == VK_RETURN && (message.hwnd == btn1 || message.hwnd == Button1)) {
                SendMessageA(message.hwnd, BM_CLICK, 0, 0);
                return true;
            }
            return false;
        case WM_SYSKEYDOWN:
            if (altDown && message.wParam == VK_SPACE) {
                bsbsnsknfrm1->ShowSystemMenu();
                return true;
            }
            return false;
        default:
            return false;
    }
}
