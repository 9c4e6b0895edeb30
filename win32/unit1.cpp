#include "unit1.h"

#include <commctrl.h>
#include <windowsx.h>

#include "controls.h"
#include "monitors.h"
#include "resourceids.h"
#include "windowmessages.h"

namespace {

constexpr const char* MainWindowClass = "TForm1";

}  // namespace

TForm1::TForm1(HINSTANCE instance) : instance_(instance) {}

TForm1::~TForm1() {
    if (handle_)
        DestroyWindow(handle_);
    if (font_)
        DeleteObject(font_);
    if (logo_)
        DeleteObject(logo_);
}

bool TForm1::Create() {
    if (!controls::RegisterClasses(instance_))
        return false;
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance_;
    windowClass.hIcon = LoadIconA(instance_, MOSSGRAB_ICON);
    windowClass.hIconSm = static_cast<HICON>(LoadImageA(instance_, MOSSGRAB_ICON, IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = MainWindowClass;
    if (!RegisterClassExA(&windowClass))
        return false;

    const std::string title =
        std::string("Mossgrab - The Easiest YouTube Downloader from ") + PublisherDomain;
    // No caption or border of the system's: the skinned frame draws them. The thick frame lets
    // the system size the window from that frame.
    handle_ = CreateWindowExA(
        WS_EX_APPWINDOW, MainWindowClass, title.c_str(),
        WS_POPUP | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN,
        0, 0, 826, 592, nullptr, nullptr, instance_, this);
    if (!handle_)
        return false;

    CreateControls();
    ApplyDpi(WindowDpi(handle_));
    // Client area 826 x 592 at the window's scale, the window centred on the work area of the
    // monitor it starts on.
    const SIZE outer = bsbsnsknfrm1->OuterSize(Scaled(826), Scaled(592));
    const TCorner corner = CentredIn(outer.cx, outer.cy, MonitorOf(handle_).Work);
    SetWindowPos(handle_, nullptr, corner.Left, corner.Top, outer.cx, outer.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    LayOut();
    FormCreate();
    return true;
}

void TForm1::Show(int showCommand) {
    ShowWindow(handle_, showCommand);
    UpdateWindow(handle_);
    SetFocus(edt1);
    Attempt->FormShow();
}

void TForm1::FormCreate() {
    // Hides pnl1 and clears the program-wide state.
    Attempt = std::make_unique<TDownloadAttempt>(static_cast<AttemptView&>(*this));
    oleReady_ = SUCCEEDED(OleInitialize(nullptr));
    if (oleReady_) {
        DropTarget = std::make_unique<TDragAndDropOLE>(pnl3, handle_,
                                                       [this] { return Attempt->AcceptsDrop(); });
        // Without a registration no drop arrives; pasting a link still works.
        if (!DropTarget->Registered())
            DropTarget.reset();
        Browser = TBrowserHost::Make(wb1);
        if (FAILED(Browser->Create()))
            Browser.reset();
        LayOut();
    }
}

void TForm1::FormDestroy() {
    // Withdraws pnl3's registration while its window still exists.
    DropTarget.reset();
    // A transfer still running is stopped, and its worker waited for until its ".down" is
    // gone: WinMain does not return, and the process does not end, while the worker writes.
    Attempt.reset();
    if (Browser) {
        Browser->Destroy();
        Browser.reset();
    }
    if (oleReady_)
        OleUninitialize();
    oleReady_ = false;
}

LRESULT CALLBACK TForm1::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        form->handle_ = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
        form->bsbsnsknfrm1 = std::make_unique<TSkinnedFrame>(window, form->instance_);
    }
    if (!form)
        return DefWindowProcA(window, message, wParam, lParam);
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (bsbsnsknfrm1 && bsbsnsknfrm1->HandleMessage(message, wParam, lParam, result))
        return result;
    switch (message) {
        case WM_START_DOWNLOAD:
        case WM_DOWNLOAD_DONE:
        case WM_DOWNLOAD_FAILED:
        case WM_DOWNLOAD_NOT_PLACED:
        case WM_DOWNLOAD_PROGRESS:
            if (Attempt)
                Attempt->Perform(message, static_cast<int>(wParam));
            return 0;
        case WM_COMMAND:
            HandleCommand(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_CTLCOLORSTATIC:
            return ControlColour(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam));
        case WM_SETCURSOR:
            if (SetControlCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam)))
                return TRUE;
            break;
        case WM_SIZE:
            LayOut();
            break;
        case WM_DPICHANGED: {
            // Moved to a monitor of another scale, or the scale changed: the controls follow,
            // and the window takes the place the system proposes for the new scale.
            ApplyDpi(HIWORD(wParam));
            const auto* proposed = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(handle_, nullptr, proposed->left, proposed->top,
                         proposed->right - proposed->left, proposed->bottom - proposed->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_ACTIVATE:
            // The keyboard comes back to the control that had it when the window was left, the
            // keyword box the first time.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus && IsChild(handle_, focus))
                    focusWhenLeft_ = focus;
            } else if (!IsIconic(handle_)) {
                SetFocus(focusWhenLeft_ && IsWindowVisible(focusWhenLeft_) ? focusWhenLeft_ : edt1);
            }
            return 0;
        case WM_CLOSE:
            // The attempt, a drop or a paste below may still use the window (a box of the
            // attempt open, ProcessMessages), and so may the browser control's own modal loops
            // (a page's alert): it goes once they have returned.
            if ((Attempt && Attempt->DeferClose()) || (Browser && Browser->DeferClose()))
                return 0;
            break;
        case WM_ENDSESSION:
            // The session ends, and the system ends the process once this is answered: no
            // WM_CLOSE or WM_DESTROY comes. A transfer still running is stopped and its
            // ".down" removed before the answer; the attempt itself stays, since a box of it
            // may be what is handling this message.
            if (wParam && Attempt)
                Attempt->EndSession();
            return 0;
        case WM_DESTROY:
            FormDestroy();
            PostQuitMessage(0);
            return 0;
        case WM_NCDESTROY: {
            HWND window = handle_;
            bsbsnsknfrm1.reset();
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            handle_ = nullptr;
            return DefWindowProcA(window, message, wParam, lParam);
        }
        default:
            break;
    }
    return DefWindowProcA(handle_, message, wParam, lParam);
}

// Which cursor each part shows: the hand over the link, the arrow over the window's own panels
// and pictures, and the control's own cursor elsewhere.
bool TForm1::SetControlCursor(HWND control, WORD hit) {
    if (hit != HTCLIENT)
        return false;
    if (control == Label1) {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        return true;
    }
    if (control == handle_ || GetClassLongPtrA(control, GCLP_HCURSOR) == 0) {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return true;
    }
    return false;
}

void TForm1::HandleCommand(WORD id, WORD code) {
    switch (id) {
        case IdBtn1:
            if (code == BN_CLICKED)
                Attempt->btn1Click();
            break;
        case IdButton1:
            if (code == BN_CLICKED)
                Attempt->Button1Click();
            break;
        case IdImg1:
            if (code == controls::PictureNotifyPaste)
                PasteLink();
            break;
        default:
            break;
    }
}

LRESULT CALLBACK TForm1::ClickWatcher(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR, DWORD_PTR formData) {
    // A click is the left button pressed and released on the same control, as a push button
    // has it: a press that began elsewhere, or a release dragged off the control, clicks nothing.
    auto* form = reinterpret_cast<TForm1*>(formData);
    if (message == WM_LBUTTONDOWN) {
        form->pressedControl_ = control;
    } else if (message == WM_LBUTTONUP) {
        RECT area{};
        GetClientRect(control, &area);
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const bool clicked = form->pressedControl_ == control && PtInRect(&area, at);
        form->pressedControl_ = nullptr;
        const LRESULT result = DefSubclassProc(control, message, wParam, lParam);
        if (clicked && control == form->edt1)
            form->Attempt->edt1Click();
        else if (clicked && control == form->Label1)
            form->Attempt->Label1Click();
        return result;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}
