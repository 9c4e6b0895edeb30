// Checks of the native window's parts that only the program itself can see, run under the same
// Wine as the desktop tests: nativeparts OUT writes "ok NAME" or "FAILED NAME: why" per check
// into the file OUT (never to standard output: a pipe held by Wine's services would keep its
// reader waiting).
//
//   the gauge keeps the font it is given (WM_SETFONT) and answers with it (WM_GETFONT), so it
//   draws its percentage in the form's font;
//   the keyword box under the message loop's decision for its keys (keywordbox.h): Enter,
//   Escape and a letter pressed on a real edit box, their messages translated and dispatched as
//   the loop does, reach the box as the letter's character alone, and Enter searches once;
//   the browser's host makes the control silent (the control reads it back), and is a COM object
//   whose references are counted: made, activated in place and for the user, and destroyed,
//   nothing holds it any more, so the window's own Release is the last and frees it.

#include <windows.h>

#include <cstdio>
#include <string>

#include <commctrl.h>

#include "browserhost.h"
#include "controls.h"
#include "keywordbox.h"

namespace {

FILE* out = nullptr;

void Report(const char* name, const std::string& problem) {
    if (problem.empty())
        std::fprintf(out, "ok %s\n", name);
    else
        std::fprintf(out, "FAILED %s: %s\n", name, problem.c_str());
}

HWND Window(const char* windowClass, HWND parent) {
    return CreateWindowExA(0, windowClass, "", (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, 0, 0,
                           400, 300, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
}

void GaugeTakesTheFont(HWND parent) {
    HWND gauge = Window(controls::GaugeClass, parent);
    HFONT font = CreateFontA(-15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    std::string problem;
    if (SendMessageA(gauge, WM_GETFONT, 0, 0) != 0)
        problem = "a new gauge answers with a font of its own";
    SendMessageA(gauge, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (reinterpret_cast<HFONT>(SendMessageA(gauge, WM_GETFONT, 0, 0)) != font)
        problem = "the gauge does not answer with the font it was given";
    DestroyWindow(gauge);
    DeleteObject(font);
    Report("gauge: takes the form's font (WM_SETFONT) and answers with it (WM_GETFONT)", problem);
}

// The characters the keyword box received, and the searches its keys started.
std::string boxCharacters;
int searches = 0;

LRESULT CALLBACK RecordCharacters(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR) {
    if (message == WM_CHAR)
        boxCharacters.push_back(static_cast<char>(wParam));
    return DefSubclassProc(box, message, wParam, lParam);
}

// A message for the box as the window's loop takes it: the decision first, then translated
// (which posts a key-down's character) and dispatched.
void TakeKeyMessage(MSG message) {
    switch (KeywordBoxKey(message)) {
        case KeywordKey::Search:
            ++searches;
            break;
        case KeywordKey::Dropped:
            return;
        case KeywordKey::ToTheBox:
            break;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
}

// A key pressed and released on the box, and every message that brings about.
void PressKey(HWND box, WORD key) {
    const auto scan = static_cast<LPARAM>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC)) << 16;
    MSG down{};
    down.hwnd = box;
    down.message = WM_KEYDOWN;
    down.wParam = key;
    down.lParam = scan | 1;
    TakeKeyMessage(down);
    MSG up = down;
    up.message = WM_KEYUP;
    up.lParam = scan | 1 | (LPARAM{3} << 30);  // was down, going up
    MSG posted{};
    while (PeekMessageA(&posted, box, 0, 0, PM_REMOVE))
        TakeKeyMessage(posted);
    TakeKeyMessage(up);
    while (PeekMessageA(&posted, box, 0, 0, PM_REMOVE))
        TakeKeyMessage(posted);
}

std::string Named(const std::string& characters) {
    std::string names;
    for (const char character : characters) {
        names += names.empty() ? "" : " ";
        names += character == '\r'     ? "Enter"
                 : character == '\x1b' ? "Escape"
                                       : std::string(1, character);
    }
    return names.empty() ? "nothing" : names;
}

void KeywordBoxSwallowsEnterAndEscape(HWND parent) {
    HWND box = Window("EDIT", parent);
    SetWindowSubclass(box, RecordCharacters, 1, 0);
    SetFocus(box);
    boxCharacters.clear();
    searches = 0;
    PressKey(box, VK_RETURN);
    PressKey(box, VK_ESCAPE);
    PressKey(box, 'A');
    std::string problem;
    if (boxCharacters != "a")
        problem = "the box received " + Named(boxCharacters) + ", not the letter alone";
    if (searches != 1)
        problem += (problem.empty() ? "" : "; ") + std::string("Enter started ") +
                   std::to_string(searches) + " searches, not one";
    RemoveWindowSubclass(box, RecordCharacters, 1);
    DestroyWindow(box);
    Report(
        "keyword box: Enter searches, and neither its character nor Escape's reaches the box "
        "(no beep); a letter does",
        problem);
}

void BrowserHostIsFreedByItsLastRelease(HWND parent) {
    HWND place = Window(controls::BrowserHostClass, parent);
    TBrowserHost::Pointer host = TBrowserHost::Make(place);
    std::string problem;
    const HRESULT made = host->Create();
    if (FAILED(made)) {
        char text[64];
        std::snprintf(text, sizeof text, "the control was not made (%08lx)",
                      static_cast<unsigned long>(made));
        problem = text;
    } else if (!host->Silent()) {
        problem = "the control is not silent: a page's script errors would show boxes";
    } else if (!host->UIActivate()) {
        problem = "the control refused to be activated for the user";
    }
    host->Destroy();
    // The window's reference is the only one left: its Release is the last.
    const ULONG left = host.release()->Release();
    if (left != 0)
        problem += (problem.empty() ? "" : "; ") + std::to_string(left) +
                   " references still held after Destroy";
    DestroyWindow(place);
    Report(
        "browser host: made silent, activated and destroyed, it is freed by the window's "
        "Release",
        problem);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    out = std::fopen(argv[1], "w");
    if (!out)
        return 2;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!controls::RegisterClasses(instance) || FAILED(OleInitialize(nullptr))) {
        Report("set-up", "the classes or OLE could not be set up");
        std::fclose(out);
        return 1;
    }
    HWND top = Window(controls::PanelClass, nullptr);
    GaugeTakesTheFont(top);
    KeywordBoxSwallowsEnterAndEscape(top);
    BrowserHostIsFreedByItsLastRelease(top);
    DestroyWindow(top);
    OleUninitialize();
    std::fclose(out);
    return 0;
}
