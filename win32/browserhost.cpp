#include "browserhost.h"

#include <commctrl.h>
#include <exdispid.h>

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
    HRESULT result = CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IOleObject, reinterpret_cast<void**>(&object_));
    if (FAILED(result))
        return result;
    result = object_->SetClientSite(this);
    if (FAILED(result))
        return result;
    OleSetContainedObject(object_, TRUE);
    RECT area{};
    GetClientRect(host_, &area);
    result = object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, host_, &area);
    if (FAILED(result))
        return result;
    result = object_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_));
    if (FAILED(result))
        return result;
    // A page's script errors stay in the page: no boxes from the control.
    browser_->put_Silent(VARIANT_TRUE);

    // Its events tell which addresses it is asked to show; a control without them still works.
    IConnectionPointContainer* points = nullptr;
    if (SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer,
                                           reinterpret_cast<void**>(&points)))) {
        if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &events_)) &&
            FAILED(events_->Advise(static_cast<IDispatch*>(this), &eventsCookie_))) {
            events_->Release();
            events_ = nullptr;
        }
        points->Release();
    }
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
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(
            object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
        inPlace->SetObjectRects(&area, &area);
        inPlace->Release();
    }
}

void TBrowserHost::Destroy() {
    RemoveWindowSubclass(host_, HostWatcher, HostWatcherId);
    if (activeObject_) {
        activeObject_->Release();
        activeObject_ = nullptr;
    }
    if (events_) {
        events_->Unadvise(eventsCookie_);
        events_->Release();
        events_ = nullptr;
    }
    if (browser_) {
        browser_->Release();
        browser_ = nullptr;
    }
    if (object_) {
        object_->Close(OLECLOSE_NOSAVE);
        object_->SetClientSite(nullptr);
        object_->Release();
        object_ = nullptr;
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
        IOleWindow* window = nullptr;
        if (SUCCEEDED(object_->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window)))) {
            window->GetWindow(&control);
            window->Release();
        }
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

// --- IOleClientSite ----------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE TBrowserHost::SaveObject() {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::GetContainer(IOleContainer** container) {
    *container = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::ShowObject() {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::OnShowWindow(BOOL) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::RequestNewObjectLayout() {
    return E_NOTIMPL;
}

// --- IOleWindow, IOleInPlaceSite ---------------------------------------------------------------

HRESULT STDMETHODCALLTYPE TBrowserHost::GetWindow(HWND* window) {
    *window = host_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::ContextSensitiveHelp(BOOL) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::CanInPlaceActivate() {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::OnInPlaceActivate() {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::OnUIActivate() {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::GetWindowContext(IOleInPlaceFrame** frame,
                                                         IOleInPlaceUIWindow** document,
                                                         RECT* position, RECT* clip,
                                                         OLEINPLACEFRAMEINFO* info) {
    *frame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *document = nullptr;
    GetClientRect(host_, position);
    GetClientRect(host_, clip);
    info->fMDIApp = FALSE;
    info->hwndFrame = GetAncestor(host_, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::Scroll(SIZE) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::OnUIDeactivate(BOOL) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::OnInPlaceDeactivate() {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::DiscardUndoState() {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::DeactivateAndUndo() {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::OnPosRectChange(LPCRECT position) {
    IOleInPlaceObject* inPlace = nullptr;
    if (object_ && SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject,
                                                     reinterpret_cast<void**>(&inPlace)))) {
        inPlace->SetObjectRects(position, position);
        inPlace->Release();
    }
    return S_OK;
}

// --- IOleInPlaceUIWindow, IOleInPlaceFrame: no toolbars, menus or status bar to share -----------

HRESULT STDMETHODCALLTYPE TBrowserHost::GetBorder(LPRECT) {
    return INPLACE_E_NOTOOLSPACE;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::RequestBorderSpace(LPCBORDERWIDTHS) {
    return INPLACE_E_NOTOOLSPACE;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::SetBorderSpace(LPCBORDERWIDTHS) {
    return S_OK;
}

// The control says which of its objects takes the keys while it is UI-active (none: it is no
// longer).
HRESULT STDMETHODCALLTYPE TBrowserHost::SetActiveObject(IOleInPlaceActiveObject* active,
                                                        LPCOLESTR) {
    if (active)
        active->AddRef();
    if (activeObject_)
        activeObject_->Release();
    activeObject_ = active;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::SetMenu(HMENU, HOLEMENU, HWND) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::RemoveMenus(HMENU) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::SetStatusText(LPCOLESTR) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::EnableModeless(BOOL) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::TranslateAccelerator(LPMSG, WORD) {
    return S_FALSE;
}

// --- IDispatch: the control's events -----------------------------------------------------------

HRESULT STDMETHODCALLTYPE TBrowserHost::GetTypeInfoCount(UINT* count) {
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    *info = nullptr;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::Invoke(DISPID id, REFIID, LCID, WORD,
                                               DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                                               UINT*) {
    // BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel): the
    // arguments come last to first, so the address is the next to last but four.
    if (id == DISPID_BEFORENAVIGATE2 && parameters && parameters->cArgs == 7) {
        VARIANT address;
        VariantInit(&address);
        if (SUCCEEDED(VariantChangeType(&address, &parameters->rgvarg[5], 0, VT_BSTR)) &&
            address.bstrVal) {
            lastNavigation_.assign(address.bstrVal, SysStringLen(address.bstrVal));
        }
        VariantClear(&address);
    }
    return S_OK;
}
