// The browser host: making the control, keeping it over the host window, passing it keys, and
// its lifetime as a COM object (browserhostsite.cpp answers the control's calls).

#include "browserhost.h"

#include <commctrl.h>

namespace {

// Posted to the host window by a button pressed in the control: activate the control then.
constexpr UINT WM_ACTIVATE_CONTROL = WM_APP + 1;
constexpr UINT_PTR HostWatcherId = 1;

}  // namespace

void TBrowserHostRelease::operator()(TBrowserHost* host) const {
    host->Release();
}

TBrowserHost::Pointer TBrowserHost::Make(HWND host) {
    return Pointer(new TBrowserHost(host));
}

TBrowserHost::TBrowserHost(HWND host) : host_(host) {}

TBrowserHost::~TBrowserHost() {
    Destroy();
}

HRESULT TBrowserHost::Create() {
    const HRESULT result = MakeControl();
    // Once it has the client site, the control holds this host as the host holds the control:
    // a creation that stops half-way lets both go, or neither would ever be freed.
    if (FAILED(result))
        Destroy();
    return result;
}

HRESULT TBrowserHost::MakeControl() {
    HRESULT result =
        CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                         reinterpret_cast<void**>(object_.ReleaseAndGetAddressOf()));
    if (FAILED(result))
        return result;
    result = object_->SetClientSite(this);
    if (FAILED(result))
        return result;
    OleSetContainedObject(object_.Get(), TRUE);
    RECT area{};
    GetClientRect(host_, &area);
    result = object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, host_, &area);
    if (FAILED(result))
        return result;
    result = object_.As(&browser_);
    if (FAILED(result))
        return result;
    // A page's script errors stay in the page: no boxes from the control.
    browser_->put_Silent(VARIANT_TRUE);

    // Its events tell which addresses it is asked to show; a control without them still works.
    ComPtr<IConnectionPointContainer> points;
    if (SUCCEEDED(browser_.As(&points)) &&
        SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &events_)) &&
        FAILED(events_->Advise(static_cast<IDispatch*>(this), &eventsCookie_)))
        events_.Reset();
    FitToHost();
    SetWindowSubclass(host_, HostWatcher, HostWatcherId, reinterpret_cast<DWORD_PTR>(this));
    return S_OK;
}

HRESULT TBrowserHost::Navigate(const std::wstring& address) {
    if (!browser_)
        return E_UNEXPECTED;
    BSTR url = SysAllocString(address.c_str());
    VARIANT empty;
    VariantInit(&empty);
    const HRESULT result = browser_->Navigate(url, &empty, &empty, &empty, &empty);
    SysFreeString(url);
    return result;
}

void TBrowserHost::FitToHost() {
    if (!object_)
        return;
    RECT area{};
    GetClientRect(host_, &area);
    OnPosRectChange(&area);
}

void TBrowserHost::Destroy() {
    RemoveWindowSubclass(host_, HostWatcher, HostWatcherId);
    activeObject_.Reset();
    if (events_) {
        events_->Unadvise(eventsCookie_);
        events_.Reset();
    }
    browser_.Reset();
    if (object_) {
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
        object_.Reset();
    }
}

bool TBrowserHost::Silent() const {
    VARIANT_BOOL silent = VARIANT_FALSE;
    return browser_ && SUCCEEDED(browser_->get_Silent(&silent)) && silent == VARIANT_TRUE;
}

bool TBrowserHost::UIActivate() {
    if (!object_)
        return false;
    RECT area{};
    GetClientRect(host_, &area);
    if (FAILED(object_->DoVerb(OLEIVERB_UIACTIVATE, nullptr, this, 0, host_, &area)))
        return false;
    // A control that does not take the focus itself when activated is given it: its own
    // window, which hands it on to the page.
    if (!HasFocus()) {
        HWND control = nullptr;
        ComPtr<IOleWindow> window;
        if (SUCCEEDED(object_.As(&window)))
            window->GetWindow(&control);
        SetFocus(control ? control : host_);
    }
    return HasFocus();
}

// A click in the control activates it for the user, as Tab does. A control need not do that
// itself when clicked (Wine's takes no notice of clicks), so the host does it: it hears of every
// button pressed in its children. Not at once: the click may be the one that activates the
// window, and the window's activation gives the keyboard back to the control that had it last.
// Afterwards, as a control takes the focus on its own button-down.
LRESULT CALLBACK TBrowserHost::HostWatcher(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR hostData) {
    auto* host = reinterpret_cast<TBrowserHost*>(hostData);
    if (message == WM_PARENTNOTIFY) {
        const WORD event = LOWORD(wParam);
        if (event == WM_LBUTTONDOWN || event == WM_RBUTTONDOWN || event == WM_MBUTTONDOWN)
            PostMessageA(window, WM_ACTIVATE_CONTROL, 0, 0);
    } else if (message == WM_ACTIVATE_CONTROL) {
        if (!host->HasFocus())
            host->UIActivate();
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

bool TBrowserHost::HasFocus() const {
    HWND focus = GetFocus();
    return focus && (focus == host_ || IsChild(host_, focus));
}

bool TBrowserHost::DeferClose() {
    if (modalLoops_ == 0)
        return false;
    closeDeferred_ = true;
    return true;
}

bool TBrowserHost::TranslateKey(MSG& message) {
    return activeObject_ && activeObject_->TranslateAccelerator(&message) == S_OK;
}

// --- IUnknown ----------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE TBrowserHost::QueryInterface(REFIID iid, void** object) {
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
        *object = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
        *object = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
        *object = static_cast<IOleInPlaceFrame*>(this);
    else if (iid == IID_IDocHostUIHandler)
        *object = static_cast<IDocHostUIHandler*>(this);
    else if (iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2)
        *object = static_cast<IDispatch*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE TBrowserHost::AddRef() {
    return ++references_;
}

ULONG STDMETHODCALLTYPE TBrowserHost::Release() {
    const ULONG left = --references_;
    if (left == 0)
        delete this;
    return left;
}
