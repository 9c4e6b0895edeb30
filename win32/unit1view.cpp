#include <windows.h>

#include <shellapi.h>

#include <cstring>

#include "controls.h"
#include "monitors.h"
#include "unit1.h"

// What an attempt asks of its window (the view operations), and the link pasted on the picture.

namespace {

std::wstring Wide(const std::string& text) {
    const int length =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string WindowText(HWND window) {
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Message boxes appear in the middle of the screen that holds the window, as the program's own
// boxes always have, not wherever the system would put them (nor across two monitors).
HHOOK centringHook = nullptr;

LRESULT CALLBACK CentreNextBox(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
        const auto box = reinterpret_cast<HWND>(wParam);
        RECT place{};
        GetWindowRect(box, &place);
        RECT owner = place;
        if (HWND window = GetWindow(box, GW_OWNER))
            GetWindowRect(window, &owner);
        const TCorner corner =
            BoxPlace(place.right - place.left, place.bottom - place.top, ToArea(owner), Monitors());
        SetWindowPos(box, nullptr, corner.Left, corner.Top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        UnhookWindowsHookEx(centringHook);
        centringHook = nullptr;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

void TForm1::ShowProgressPanel(bool shown) {
    const HWND focus = GetFocus();
    ShowWindow(pnl1, shown ? SW_SHOW : SW_HIDE);
    // A hidden control keeps the keyboard unless it is given away: Stop, clicked and then
    // hidden, would still take the next key, and the window would show no focus anywhere. It
    // goes to the picture, where the link came in.
    if (!shown && focus && (focus == pnl1 || IsChild(pnl1, focus)))
        SetFocus(img1);
}

void TForm1::SetGauge(int percent) {
    controls::SetGaugeProgress(g1, percent);
}

void TForm1::EnableSearchButton(bool enabled) {
    EnableWindow(btn1, enabled ? TRUE : FALSE);
}

std::string TForm1::KeywordText() const {
    return WindowText(edt1);
}

void TForm1::ClearKeywordText() {
    SetWindowTextA(edt1, "");
}

void TForm1::Navigate(const std::string& address) {
    if (Browser)
        Browser->Navigate(Wide(address));
}

int TForm1::ShowBox(const std::string& text, const char* caption, UINT buttons) {
    centringHook = SetWindowsHookExA(WH_CBT, CentreNextBox, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxA(handle_, text.c_str(), caption, buttons | MB_SETFOREGROUND);
    if (centringHook) {
        UnhookWindowsHookEx(centringHook);
        centringHook = nullptr;
    }
    return answer;
}

void TForm1::ShowMessage(const std::string& text) {
    ShowBox(text, ApplicationTitle, MB_OK);
}

bool TForm1::AskYesNo(const std::string& text, const std::string& caption) {
    return ShowBox(text, caption.c_str(), MB_YESNO) == IDYES;
}

void TForm1::ShellOpen(const std::string& target) {
    ShellExecuteA(GetDesktopWindow(), "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TForm1::ProcessMessages() {
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The loop in WinMain ends the program; it must still see the request.
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (PreTranslateMessage(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void TForm1::PostToWindow(unsigned message, int value) {
    PostMessageA(handle_, message, static_cast<WPARAM>(value), 0);
}

void TForm1::CarryOutDeferredClose() {
    PostMessageA(handle_, WM_CLOSE, 0, 0);
}

// --- The link ----------------------------------------------------------------------------------

void TForm1::PasteLink() {
    if (!Attempt->AcceptsDrop() || !OpenClipboard(handle_))
        return;
    std::string text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const auto* bytes = static_cast<const char*>(GlobalLock(data))) {
            // A drop's text ends at its first zero byte.
            text.assign(bytes, strnlen(bytes, GlobalSize(data)));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    Attempt->PasteLink(text);
}
