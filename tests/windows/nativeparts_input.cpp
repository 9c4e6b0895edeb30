// Checks of nativeparts.exe on the way input reaches the window's parts:
//
//   a key goes to the hosted page first, and is the page's only when the control's active
//   object answers S_OK: S_FALSE (and a failure) leave it to the window, else every key would be
//   trapped while the browser has the focus. Wine's control never answers S_FALSE, so a
//   stand-in active object answers here;
//   a reader asking what is under the pointer (accHitTest) is told the painted button there,
//   at its centre and at each of its edges, and nothing of a button between or beside them.

#include <windows.h>

#include <oleacc.h>

#include <array>
#include <string>

#include "accessibility.h"
#include "browserhost.h"
#include "controls.h"
#include "nativeparts.h"

namespace parts {

namespace {

// The control's object that takes the keys while it is active for the user, answering each key
// with the result it is given.
class StandInActiveObject final : public IOleInPlaceActiveObject {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceActiveObject) {
            *object = static_cast<IOleInPlaceActiveObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE GetWindow(HWND*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG) override {
        ++asked;
        return answer;
    }
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }

    ULONG references = 1;  // its owner's
    HRESULT answer = S_FALSE;
    int asked = 0;
};

struct KeyRow {
    const char* answer;
    HRESULT result;
    bool taken;
};

constexpr KeyRow keyRows[] = {
    {"S_OK", S_OK, true},
    {"S_FALSE", S_FALSE, false},
    {"E_NOTIMPL", E_NOTIMPL, false},
};

}  // namespace

void BrowserHostTakesOnlyTheKeysThePageTook(HWND parent) {
    HWND place = Window(controls::BrowserHostClass, parent);
    std::string problem;
    {
        TBrowserHost::Pointer host = TBrowserHost::Make(place);
        MSG key{place, WM_KEYDOWN, VK_DELETE, 0, 0, {}};
        if (host->TranslateKey(key))
            Add(problem, "a key taken with no active object");
        StandInActiveObject active;
        host->SetActiveObject(&active, nullptr);
        for (const KeyRow& row : keyRows) {
            active.answer = row.result;
            const int asked = active.asked;
            const bool taken = host->TranslateKey(key);
            if (active.asked != asked + 1)
                Add(problem, std::string("answering ") + row.answer + ": the page was not asked");
            else if (taken != row.taken)
                Add(problem, std::string("answering ") + row.answer + ": the key was " +
                                 (taken ? "taken from the window" : "left to the window"));
        }
        host->SetActiveObject(nullptr, nullptr);
        if (active.references != 1)
            Add(problem, "the active object is still held when the control says none is");
    }
    DestroyWindow(place);
    Report(
        "browser host: a key goes to the page first and is the page's only when it answers S_OK "
        "(S_FALSE or a failure leave it to the window)",
        problem);
}

namespace {

// Three buttons side by side, as the frame's caption buttons are, in client coordinates: the
// first two touch, a pixel's gap before the third.
constexpr std::array<RECT, 3> buttonPlaces = {RECT{300, 4, 318, 22}, RECT{318, 4, 336, 22},
                                              RECT{337, 4, 355, 22}};
constexpr std::array<const char*, 3> buttonNames = {"Minimize", "Maximize", "Close"};
PaintedButtons painted;

LRESULT CALLBACK PaintedWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETOBJECT) {
        if (const LRESULT answer = AnswerAccessibleObject(window, wParam, lParam, 0, &painted))
            return answer;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The name of what the reader found at the point on the screen, or why there is none.
std::string FoundAt(IAccessible* client, POINT point) {
    VARIANT child;
    VariantInit(&child);
    const HRESULT found = client->accHitTest(point.x, point.y, &child);
    if (found != S_OK)
        return Hex("accHitTest", found);
    if (child.vt != VT_I4) {
        VariantClear(&child);
        return "an object of its own";
    }
    if (child.lVal == CHILDID_SELF)
        return "the window";
    BSTR name = nullptr;
    const HRESULT named = client->get_accName(child, &name);
    if (named != S_OK || !name)
        return "child " + std::to_string(child.lVal) + ": " + Hex("get_accName", named);
    const std::wstring wide(name, SysStringLen(name));
    SysFreeString(name);
    return std::string(wide.begin(), wide.end());  // the names are ASCII
}

}  // namespace

void PaintedButtonsUnderThePointer() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = PaintedWindow;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "MossgrabPartsPainted";
    RegisterClassA(&windowClass);
    HWND window = Window(windowClass.lpszClassName, nullptr);
    painted.Count = static_cast<int>(buttonPlaces.size());
    painted.Name = [](int button) { return std::string(buttonNames[button]); };
    painted.ScreenRect = [window](int button) {
        RECT place = buttonPlaces[button];
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&place), 2);
        return place;
    };
    painted.Enabled = [](int) { return true; };
    painted.Press = [](int) {};

    std::string problem;
    IAccessible* client = nullptr;
    const HRESULT made =
        AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&client));
    if (made != S_OK || !client) {
        Add(problem, Hex("AccessibleObjectFromWindow", made));
    } else {
        auto expect = [&](POINT point, const std::string& wanted, const std::string& where) {
            ClientToScreen(window, &point);
            const std::string found = FoundAt(client, point);
            if (found != wanted)
                Add(problem, where + ": " + found + " instead of " + wanted);
        };
        for (std::size_t i = 0; i < buttonPlaces.size(); ++i) {
            const RECT& r = buttonPlaces[i];
            const std::string name = buttonNames[i];
            expect({(r.left + r.right) / 2, (r.top + r.bottom) / 2}, name, "the centre of " + name);
            expect({r.left, r.top}, name, "the top left corner of " + name);
            expect({r.right - 1, r.top}, name, "the top right corner of " + name);
            expect({r.left, r.bottom - 1}, name, "the bottom left corner of " + name);
            expect({r.right - 1, r.bottom - 1}, name, "the bottom right corner of " + name);
            expect({r.left, (r.top + r.bottom) / 2}, name, "the left edge of " + name);
            expect({r.right - 1, (r.top + r.bottom) / 2}, name, "the right edge of " + name);
        }
        // Beside the buttons, the window itself: the gap, below, left of the first, right of
        // the last.
        expect({336, 10}, "the window", "the gap before Close");
        expect({310, 22}, "the window", "just below Minimize");
        expect({299, 10}, "the window", "just left of Minimize");
        expect({355, 10}, "the window", "just right of Close");
        client->Release();
    }
    DestroyWindow(window);
    painted = PaintedButtons{};
    UnregisterClassA(windowClass.lpszClassName, windowClass.hInstance);
    Report(
        "accessibility: a reader asking what is under the pointer (accHitTest) is told the "
        "painted button there, at its centre and its edges, and nothing beside them",
        problem);
}

}  // namespace parts
