// Checks of the native window's parts that only the program itself can see, run under the same
// Wine as the desktop tests: nativeparts OUT writes "ok NAME" or "FAILED NAME: why" per check
// into the file OUT (never to standard output: a pipe held by Wine's services would keep its
// reader waiting).
//
//   the gauge keeps the font it is given (WM_SETFONT) and answers with it (WM_GETFONT), so it
//   draws its percentage in the form's font;
//   the browser's host is a COM object whose references are counted: made, activated in place
//   and for the user, and destroyed, nothing holds it any more, so the window's own Release is
//   the last and frees it.

#include <windows.h>

#include <cstdio>
#include <string>

#include "browserhost.h"
#include "controls.h"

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
    Report("browser host: made, activated and destroyed, it is freed by the window's Release",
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
    BrowserHostIsFreedByItsLastRelease(top);
    DestroyWindow(top);
    OleUninitialize();
    std::fclose(out);
    return 0;
}
