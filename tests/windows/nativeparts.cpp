// Checks of the native window's parts that only the program itself can see, run under the same
// Wine as the desktop tests: nativeparts OUT writes "ok NAME" or "FAILED NAME: why" per check
// into the file OUT (never to standard output: a pipe held by Wine's services would keep its
// reader waiting).
//
//   the gauge keeps the font it is given (WM_SETFONT) and answers with it (WM_GETFONT), so it
//   draws its percentage in the form's font;
//   the keyword box under the message loop's decision for its keys (keywordbox.h): Enter (also
//   held, and with Ctrl), Escape and a letter pressed on a real edit box, their messages
//   translated and dispatched as the loop does, reach the box as the letter's characters alone,
//   and each press of Enter searches once;
//   the browser's host makes the control silent (the control reads it back), and is a COM object
//   whose references are counted: made, activated in place and for the user, and destroyed,
//   nothing holds it any more, so the window's own Release is the last and frees it; a creation
//   that fails after the control has the client site (the host's window gone) leaves it held by
//   nobody either;
//   the client site as the control sees it: its document host's handler asks for pages drawn at
//   the window's scale without a border of their own, its ambient properties are answered "no
//   such member", its events are taken; a close of the window asked for under the control's
//   modal loops (EnableModeless, through the frame or the handler) waits until the last ends;
//   and those of nativeparts_input.cpp: the keys the page did not take, and painted buttons
//   found by a reader under the pointer.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <commctrl.h>
#include <exdispid.h>
#include <idispids.h>
#include <mshtmdid.h>
#include <olectl.h>

#include "browserhost.h"
#include "controls.h"
#include "keywordbox.h"
#include "nativeparts.h"

namespace {

using parts::Add;
using parts::Hex;
using parts::Report;
using parts::Window;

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

void TakePosted(HWND box) {
    MSG posted{};
    while (PeekMessageA(&posted, box, 0, 0, PM_REMOVE))
        TakeKeyMessage(posted);
}

struct KeyRow {
    const char* name;
    WORD key;
    bool control;          // Ctrl held down meanwhile
    int repeats;           // key-downs the key repeats while held (bit 30 set)
    const char* received;  // the characters that reach the box
    int searches;
};

// A key pressed, perhaps held, and released on the box, and every message that brings about,
// with the keyboard's state as it would be.
void PressKey(HWND box, const KeyRow& row) {
    BYTE saved[256];
    GetKeyboardState(saved);
    BYTE held[256];
    std::memcpy(held, saved, sizeof held);
    held[row.key] = 0x80;
    if (row.control)
        held[VK_CONTROL] = held[VK_LCONTROL] = 0x80;
    SetKeyboardState(held);
    const auto scan = static_cast<LPARAM>(MapVirtualKeyA(row.key, MAPVK_VK_TO_VSC)) << 16;
    MSG down{};
    down.hwnd = box;
    down.message = WM_KEYDOWN;
    down.wParam = row.key;
    down.lParam = scan | 1;
    TakeKeyMessage(down);
    TakePosted(box);
    MSG again = down;
    again.lParam = scan | 1 | (LPARAM{1} << 30);  // was down already
    for (int i = 0; i < row.repeats; ++i) {
        TakeKeyMessage(again);
        TakePosted(box);
    }
    MSG up = down;
    up.message = WM_KEYUP;
    up.lParam = scan | 1 | (LPARAM{3} << 30);  // was down, going up
    TakeKeyMessage(up);
    TakePosted(box);
    SetKeyboardState(saved);
}

std::string Named(const std::string& characters) {
    std::string names;
    for (const char character : characters) {
        names += names.empty() ? "" : " ";
        names += character == '\r'     ? "CR"
                 : character == '\n'   ? "LF"
                 : character == '\x1b' ? "Escape"
                                       : std::string(1, character);
    }
    return names.empty() ? "nothing" : names;
}

const KeyRow keyRows[] = {
    {"Enter", VK_RETURN, false, 0, "", 1},     {"Enter held", VK_RETURN, false, 4, "", 1},
    {"Ctrl+Enter", VK_RETURN, true, 0, "", 1}, {"Escape", VK_ESCAPE, false, 0, "", 0},
    {"a letter", 'A', false, 0, "a", 0},       {"a letter held", 'A', false, 2, "aaa", 0},
};

void KeywordBoxKeys(HWND parent) {
    HWND box = Window("EDIT", parent);
    SetWindowSubclass(box, RecordCharacters, 1, 0);
    SetFocus(box);
    std::string problem;
    for (const KeyRow& row : keyRows) {
        boxCharacters.clear();
        searches = 0;
        PressKey(box, row);
        std::string wrong;
        if (boxCharacters != row.received)
            wrong = "the box received " + Named(boxCharacters) + ", not " + Named(row.received);
        if (searches != row.searches)
            wrong += (wrong.empty() ? "" : ", ") + std::to_string(searches) + " searches, not " +
                     std::to_string(row.searches);
        if (!wrong.empty())
            problem += (problem.empty() ? "" : "; ") + std::string(row.name) + ": " + wrong;
    }
    RemoveWindowSubclass(box, RecordCharacters, 1);
    DestroyWindow(box);
    Report(
        "keyword box: Enter searches once however long it is held, and neither its character, "
        "Ctrl+Enter's line feed nor Escape's reaches the box (no beep); a letter does",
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

// The window's Release, which must be the last: what is left after it.
ULONG LeftAfterTheWindowsRelease(TBrowserHost::Pointer& host) {
    return host.release()->Release();
}

void BrowserHostFreedAfterAFailedCreation(HWND parent) {
    HWND place = Window(controls::BrowserHostClass, parent);
    TBrowserHost::Pointer host = TBrowserHost::Make(place);
    // No window to be placed in: the control refuses to activate in place, after it was given
    // the client site.
    DestroyWindow(place);
    std::string problem;
    const HRESULT made = host->Create();
    if (SUCCEEDED(made))
        problem = "the control was made in a window that is gone";
    if (host->Created())
        Add(problem, "the host kept the control");
    if (const ULONG left = LeftAfterTheWindowsRelease(host); left != 0)
        Add(problem, std::to_string(left) + " references still held after the failed creation");
    Report(
        "browser host: a creation that fails after the client site was given leaves the host "
        "held by nobody",
        problem);
}

struct AmbientRow {
    const char* name;
    DISPID id;
};

const AmbientRow ambientRows[] = {
    {"user mode", DISPID_AMBIENT_USERMODE},
    {"download control", DISPID_AMBIENT_DLCONTROL},
    {"silent", DISPID_AMBIENT_SILENT},
    {"offline if not connected", DISPID_AMBIENT_OFFLINEIFNOTCONNECTED},
    {"user agent", DISPID_AMBIENT_USERAGENT},
};

void BrowserSiteAsTheControlSeesIt(HWND parent) {
    HWND place = Window(controls::BrowserHostClass, parent);
    TBrowserHost::Pointer host = TBrowserHost::Make(place);
    IOleClientSite* site = host.get();
    std::string problem;

    IDocHostUIHandler* handler = nullptr;
    if (FAILED(site->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&handler)))) {
        problem = "the client site has no IDocHostUIHandler";
    } else {
        DOCHOSTUIINFO info{};
        info.cbSize = sizeof info;
        const HRESULT answer = handler->GetHostInfo(&info);
        constexpr DWORD wanted = DOCHOSTUIFLAG_DPI_AWARE | DOCHOSTUIFLAG_NO3DBORDER;
        if (answer != S_OK || (info.dwFlags & wanted) != wanted) {
            char text[96];
            std::snprintf(text, sizeof text, "GetHostInfo answers %08lx with flags %08lx",
                          static_cast<unsigned long>(answer),
                          static_cast<unsigned long>(info.dwFlags));
            Add(problem, text);
        }
        if (info.pchHostCss || info.pchHostNS)
            Add(problem, "GetHostInfo hands out style or namespace text");
        handler->Release();
    }

    IDispatch* dispatch = nullptr;
    if (FAILED(site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
        Add(problem, "the client site has no IDispatch");
    } else {
        for (const AmbientRow& row : ambientRows) {
            DISPPARAMS none{};
            VARIANT value;
            VariantInit(&value);
            const HRESULT answer =
                dispatch->Invoke(row.id, IID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET,
                                 &none, &value, nullptr, nullptr);
            if (answer != DISP_E_MEMBERNOTFOUND || value.vt != VT_EMPTY)
                Add(problem,
                    Hex((std::string("the ambient ") + row.name + " answers").c_str(), answer));
            VariantClear(&value);
        }
        // BeforeNavigate2, its arguments last to first: the address is taken.
        VARIANT arguments[7];
        for (VARIANT& argument : arguments)
            VariantInit(&argument);
        arguments[5].vt = VT_BSTR;
        arguments[5].bstrVal = SysAllocString(L"http://www.mossgrab.example/moss");
        DISPPARAMS event{arguments, nullptr, 7, 0};
        const HRESULT answer =
            dispatch->Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, LOCALE_SYSTEM_DEFAULT,
                             DISPATCH_METHOD, &event, nullptr, nullptr, nullptr);
        if (answer != S_OK || host->LastNavigation() != L"http://www.mossgrab.example/moss")
            Add(problem, Hex("the event BeforeNavigate2 was not taken:", answer));
        VariantClear(&arguments[5]);
        dispatch->Release();
    }
    if (const ULONG left = LeftAfterTheWindowsRelease(host); left != 0)
        Add(problem, std::to_string(left) + " references still held");
    DestroyWindow(place);
    Report(
        "browser site: GetHostInfo asks for DPI_AWARE and NO3DBORDER, ambient properties it "
        "does not hold answer DISP_E_MEMBERNOTFOUND, BeforeNavigate2 is taken",
        problem);
}

// A top-level window as the form has it: a close asked for is put off while the browser's host
// says so, and closes it otherwise.
TBrowserHost* closingHost = nullptr;
bool windowClosed = false;

LRESULT CALLBACK ClosingWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        if (closingHost && closingHost->DeferClose())
            return 0;
        windowClosed = true;
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void Pump() {
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

enum class Step { FrameLoop, FrameLoopEnds, DocumentLoop, DocumentLoopEnds, Close };

struct CloseRow {
    const char* name;
    std::vector<std::pair<Step, bool>> steps;  // each step, and whether the window is closed after
};

const CloseRow closeRows[] = {
    {"no loop", {{Step::Close, true}}},
    {"the frame's loop",
     {{Step::FrameLoop, false}, {Step::Close, false}, {Step::FrameLoopEnds, true}}},
    {"the document's loop",
     {{Step::DocumentLoop, false}, {Step::Close, false}, {Step::DocumentLoopEnds, true}}},
    {"nested loops",
     {{Step::FrameLoop, false},
      {Step::DocumentLoop, false},
      {Step::Close, false},
      {Step::DocumentLoopEnds, false},
      {Step::FrameLoopEnds, true}}},
    {"a loop that ended before",
     {{Step::FrameLoop, false}, {Step::FrameLoopEnds, false}, {Step::Close, true}}},
};

void BrowserModalLoopsHoldTheClose() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ClosingWindow;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "MossgrabPartsClosing";
    RegisterClassExA(&windowClass);
    std::string problem;
    for (const CloseRow& row : closeRows) {
        HWND top = Window(windowClass.lpszClassName, nullptr);
        HWND place = Window(controls::BrowserHostClass, top);
        TBrowserHost::Pointer host = TBrowserHost::Make(place);
        closingHost = host.get();
        windowClosed = false;
        IOleInPlaceFrame* frame = host.get();
        IDocHostUIHandler* document = host.get();
        for (std::size_t i = 0; i < row.steps.size(); ++i) {
            const Step step = row.steps[i].first;
            if (step == Step::Close)
                SendMessageA(top, WM_CLOSE, 0, 0);
            else if (step == Step::FrameLoop || step == Step::FrameLoopEnds)
                frame->EnableModeless(step == Step::FrameLoopEnds);
            else
                document->EnableModeless(step == Step::DocumentLoopEnds);
            Pump();
            if (windowClosed != row.steps[i].second) {
                Add(problem, std::string(row.name) + ": after step " + std::to_string(i + 1) +
                                 " the window is " + (windowClosed ? "closed" : "still open"));
                break;
            }
        }
        closingHost = nullptr;
        if (IsWindow(top))
            DestroyWindow(top);
        LeftAfterTheWindowsRelease(host);
    }
    UnregisterClassA(windowClass.lpszClassName, windowClass.hInstance);
    Report(
        "browser host: a close asked for under the control's modal loops (EnableModeless) "
        "waits until the last has ended",
        problem);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    parts::out = std::fopen(argv[1], "w");
    if (!parts::out)
        return 2;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!controls::RegisterClasses(instance) || FAILED(OleInitialize(nullptr))) {
        Report("set-up", "the classes or OLE could not be set up");
        std::fclose(parts::out);
        return 1;
    }
    HWND top = Window(controls::PanelClass, nullptr);
    GaugeTakesTheFont(top);
    KeywordBoxKeys(top);
    BrowserHostIsFreedByItsLastRelease(top);
    BrowserHostFreedAfterAFailedCreation(top);
    BrowserSiteAsTheControlSeesIt(top);
    BrowserModalLoopsHoldTheClose();
    parts::BrowserHostTakesOnlyTheKeysThePageTook(top);
    parts::PaintedButtonsUnderThePointer();
    DestroyWindow(top);
    OleUninitialize();
    std::fclose(parts::out);
    return 0;
}
