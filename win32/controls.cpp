#include "controls.h"

#include <oleacc.h>

#include "accessibility.h"

#include <windowsx.h>

#include <algorithm>
#include <string>

namespace controls {

namespace {

// Window extra bytes: the gauge's percentage or the picture's bitmap, then the gauge's font.
constexpr int ValueSlot = 0;
constexpr int FontSlot = sizeof(LONG_PTR);

HWND MainWindow(HWND control) {
    return GetAncestor(control, GA_ROOT);
}

LRESULT CALLBACK PanelProcedure(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
        case WM_SETCURSOR:
            return SendMessageA(MainWindow(panel), message, wParam, lParam);
        case WM_ERASEBKGND: {
            RECT area{};
            GetClientRect(panel, &area);
            FillRect(reinterpret_cast<HDC>(wParam), &area, GetSysColorBrush(COLOR_BTNFACE));
            if (GetWindowLongA(panel, GWL_STYLE) & PanelRaised)
                DrawEdge(reinterpret_cast<HDC>(wParam), &area, BDR_RAISEDINNER, BF_RECT);
            return TRUE;
        }
        default:
            return DefWindowProcA(panel, message, wParam, lParam);
    }
}

// The client area and the browser's place: white, and otherwise a panel.
LRESULT CALLBACK ClientAreaProcedure(HWND area, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        RECT all{};
        GetClientRect(area, &all);
        FillRect(reinterpret_cast<HDC>(wParam), &all,
                 static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return TRUE;
    }
    return PanelProcedure(area, message, wParam, lParam);
}

LRESULT CALLBACK GaugeProcedure(HWND gauge, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETFONT:
            // The form's font, as every control on it takes it.
            SetWindowLongPtrA(gauge, FontSlot, static_cast<LONG_PTR>(wParam));
            if (LOWORD(lParam))
                InvalidateRect(gauge, nullptr, FALSE);
            return 0;
        case WM_GETFONT:
            return GetWindowLongPtrA(gauge, FontSlot);
        case WM_PAINT:
            break;
        default:
            return DefWindowProcA(gauge, message, wParam, lParam);
    }
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(gauge, &paint);
    RECT area{};
    GetClientRect(gauge, &area);
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT inner = area;
    InflateRect(&inner, -1, -1);
    const int progress = GaugeProgress(gauge);
    RECT filled = inner;
    filled.right = inner.left + (inner.right - inner.left) * progress / 100;
    HBRUSH lime = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(dc, &filled, lime);
    DeleteObject(lime);
    FrameRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const std::string text = std::to_string(progress) + "%";
    HGDIOBJ oldFont =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(gauge, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextA(dc, text.c_str(), -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, oldFont);
    EndPaint(gauge, &paint);
    return 0;
}

void PaintPicture(HWND picture) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(picture, &paint);
    RECT area{};
    GetClientRect(picture, &area);
    const auto bitmap = reinterpret_cast<HBITMAP>(GetWindowLongPtrA(picture, ValueSlot));
    BITMAP info{};
    if (bitmap && GetObjectA(bitmap, sizeof info, &info)) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, bitmap);
        SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, 0, 0, area.right, area.bottom, memory, 0, 0, info.bmWidth, info.bmHeight,
                   SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    } else {
        FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    }
    if (GetFocus() == picture) {
        // The system's dotted focus rectangle is lost on a busy picture: a clear dashed one.
        const LOGBRUSH ink{BS_SOLID, GetSysColor(COLOR_HIGHLIGHT), 0};
        HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, 2, &ink, 0, nullptr);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 1, 1, area.right - 1, area.bottom - 1);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    EndPaint(picture, &paint);
}

void NotifyPaste(HWND picture) {
    SendMessageA(MainWindow(picture), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(picture), PictureNotifyPaste),
                 reinterpret_cast<LPARAM>(picture));
}

LRESULT CALLBACK PictureProcedure(HWND picture, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETOBJECT:
            // A picture named by its hint, as the Linux window's reads.
            if (const LRESULT answer =
                    AnswerAccessibleObject(picture, wParam, lParam, ROLE_SYSTEM_GRAPHIC))
                return answer;
            break;
        case WM_PAINT:
            PaintPicture(picture);
            return 0;
        case WM_LBUTTONDOWN:
            SetFocus(picture);
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(picture, nullptr, FALSE);
            return 0;
        case WM_KEYDOWN:
            if ((wParam == 'V' && GetKeyState(VK_CONTROL) < 0) ||
                (wParam == VK_INSERT && GetKeyState(VK_SHIFT) < 0)) {
                NotifyPaste(picture);
                return 0;
            }
            break;
        case WM_CONTEXTMENU: {
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (at.x == -1 && at.y == -1) {  // from the keyboard: at the picture's corner
                at = {0, 0};
                ClientToScreen(picture, &at);
            }
            HMENU menu = CreatePopupMenu();
            AppendMenuA(menu, MF_STRING, 1, "Paste link");
            const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0,
                                              picture, nullptr);
            DestroyMenu(menu);
            if (chosen == 1)
                NotifyPaste(picture);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcA(picture, message, wParam, lParam);
}

bool Register(HINSTANCE instance, const char* name, WNDPROC procedure) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.cbWndExtra = 2 * sizeof(LONG_PTR);
    windowClass.hInstance = instance;
    // No class cursor: the main window says which cursor each of these shows.
    windowClass.lpszClassName = name;
    return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

bool RegisterClasses(HINSTANCE instance) {
    return Register(instance, PanelClass, PanelProcedure) &&
           Register(instance, ClientAreaClass, ClientAreaProcedure) &&
           Register(instance, GaugeClass, GaugeProcedure) &&
           Register(instance, PictureClass, PictureProcedure) &&
           Register(instance, BrowserHostClass, ClientAreaProcedure);
}

void SetGaugeProgress(HWND gauge, int percent) {
    percent = std::clamp(percent, 0, 100);
    if (GetWindowTextLengthA(gauge) > 0 && GaugeProgress(gauge) == percent)
        return;
    SetWindowLongPtrA(gauge, ValueSlot, percent);
    SetWindowTextA(gauge, (std::to_string(percent) + "%").c_str());
    InvalidateRect(gauge, nullptr, FALSE);
}

int GaugeProgress(HWND gauge) {
    return static_cast<int>(GetWindowLongPtrA(gauge, ValueSlot));
}

void SetPictureBitmap(HWND picture, HBITMAP bitmap) {
    SetWindowLongPtrA(picture, ValueSlot, reinterpret_cast<LONG_PTR>(bitmap));
    InvalidateRect(picture, nullptr, FALSE);
}

}  // namespace controls
