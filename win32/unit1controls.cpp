#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "controls.h"
#include "resourceids.h"
#include "unit1.h"

// The window's controls as the designer placed them: names, places, sizes, texts, colours.
// Places are left, top within the parent; sizes width x height.

namespace {

constexpr int TopStripHeight = 161;
constexpr const char* LinkText = "Click here to enjoy more video mossgrab.";

HWND Make(HWND parent, const char* windowClass, const char* text, DWORD style, int left, int top,
          int width, int height, int id = 0, DWORD extendedStyle = 0) {
    return CreateWindowExA(
        extendedStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, left, top, width, height,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)), nullptr);
}

// The width a label needs for its text. Wine's static control draws its text a few pixels wider
// than the font's own measure, so some room is left over.
int TextWidth(HWND control, HFONT font, const char* text) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, font);
    RECT needed{};
    DrawTextA(dc, text, -1, &needed, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return needed.right - needed.left + 10;
}

}  // namespace

void TForm1::CreateControls() {
    ClientArea = Make(handle_, controls::ClientAreaClass, "", WS_CLIPCHILDREN, 0, 0, 826, 592);
    wb1 = Make(ClientArea, controls::BrowserHostClass, "", WS_CLIPCHILDREN | WS_TABSTOP, 0,
               TopStripHeight, 826, 592 - TopStripHeight);
    pnl2 = Make(ClientArea, controls::PanelClass, "", controls::PanelRaised | WS_CLIPCHILDREN, 0, 0,
                826, TopStripHeight);

    lbl1 = Make(pnl2, "STATIC", "", SS_LEFT, 341, 93, 3, 13);
    btn1 = Make(pnl2, "BUTTON", "Mossgrab", BS_PUSHBUTTON | WS_TABSTOP, 549, 41, 141, 31, IdBtn1);
    lbl4 = Make(pnl2, "STATIC",
                "Type keywords above and click \"Mossgrab\" button.\r\n\r\n"
                "Drag YouTube link to the left image.(For example:"
                "www.youtube.com/watch?v=s4mpleV1deo",
                SS_LEFT | SS_NOPREFIX, 319, 78, 439, 39);

    Label1 = Make(pnl2, "STATIC", LinkText, SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY, 320, 128,
                  172, 13, IdLabel1);

    pnl1 = Make(pnl2, controls::PanelClass, "", WS_CLIPCHILDREN, 320, 16, 369, 25);
    g1 = Make(pnl1, controls::GaugeClass, "", 0, 81, 0, 216, 25);
    controls::SetGaugeProgress(g1, 50);
    lbl2 = Make(pnl1, "STATIC", "Downloading... ", SS_LEFT, 0, 0, 74, 25);
    Button1 = Make(pnl1, "BUTTON", "Stop", BS_PUSHBUTTON | WS_TABSTOP, 296, 0, 73, 25, IdButton1);

    edt1 = Make(pnl2, "EDIT", KeywordHint, ES_AUTOHSCROLL | WS_TABSTOP, 315, 47, 225, 21, IdEdt1,
                WS_EX_CLIENTEDGE);

    pnl3 = Make(pnl2, controls::PanelClass, "", WS_CLIPCHILDREN, 7, 7, 308, 153);
    // The picture's text is its hint, which the system's accessibility reads as its name.
    img1 = Make(pnl3, controls::PictureClass, "Drag the YouTube URL here.", WS_TABSTOP, 4, 0, 308,
                153, IdImg1);
    logo_ = static_cast<HBITMAP>(
        LoadImageA(instance_, MOSSGRAB_LOGO, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    controls::SetPictureBitmap(img1, logo_);

    pictureTip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  handle_, nullptr, instance_, nullptr);
    TOOLINFOA tip{};
    tip.cbSize = TTTOOLINFOA_V1_SIZE;
    tip.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tip.hwnd = handle_;
    tip.uId = reinterpret_cast<UINT_PTR>(img1);
    tip.lpszText = const_cast<char*>("Drag the YouTube URL here.");
    SendMessageA(pictureTip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tip));

    // Made at the designer's places; ApplyDpi scales them.
    for (HWND control : {lbl1, btn1, lbl4, Label1, pnl1, g1, lbl2, Button1, edt1, pnl3, img1}) {
        RECT place{};
        GetWindowRect(control, &place);
        MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
        designPlaces_.emplace_back(control, place);
    }
    // Clicks on the keyword box and the link are the press and the release on the same control.
    SetWindowSubclass(edt1, ClickWatcher, 1, reinterpret_cast<DWORD_PTR>(this));
    SetWindowSubclass(Label1, ClickWatcher, 1, reinterpret_cast<DWORD_PTR>(this));
}

void TForm1::ApplyDpi(int dpi) {
    dpi_ = dpi;
    bsbsnsknfrm1->SetDpi(dpi);
    // "MS Sans Serif", 10-pixel characters at 96 dots per inch, as the designer set the form's
    // font.
    HFONT previous = font_;
    font_ = CreateFontA(-Scaled(10), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    for (HWND control : {wb1, pnl2, lbl1, btn1, lbl4, Label1, pnl1, g1, lbl2, Button1, edt1, pnl3,
                         img1, pictureTip_}) {
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    }
    if (previous)
        DeleteObject(previous);

    for (const auto& [control, place] : designPlaces_) {
        int width = Scaled(place.right - place.left);
        // Labels size themselves to their text: a substitute font may need a few more pixels.
        if (control == Label1)
            width = std::max(width, TextWidth(Label1, font_, LinkText));
        SetWindowPos(control, nullptr, Scaled(place.left), Scaled(place.top), width,
                     Scaled(place.bottom - place.top), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    LayOut();
}

// The client area inside the frame; in it, pnl2 along the top at full width (alTop) and wb1
// filling the rest (alClient).
void TForm1::LayOut() {
    if (!ClientArea)
        return;
    const RECT inside = bsbsnsknfrm1->ClientRect();
    SetWindowPos(ClientArea, nullptr, inside.left, inside.top, inside.right - inside.left,
                 inside.bottom - inside.top, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(ClientArea, &client);
    const int width = client.right;
    const int strip = Scaled(TopStripHeight);
    const int height = std::max<int>(client.bottom, strip);
    SetWindowPos(pnl2, nullptr, 0, 0, width, strip, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(wb1, nullptr, 0, strip, width, height - strip, SWP_NOZORDER | SWP_NOACTIVATE);
    if (Browser)
        Browser->FitToHost();
}

LRESULT TForm1::ControlColour(HWND control, HDC dc) {
    if (control == Label1) {
        // The link: blue on a strip of the button-face colour.
        SetTextColor(dc, RGB(0, 0, 255));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    if (control == lbl2) {
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_HIGHLIGHTTEXT));
    }
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}
