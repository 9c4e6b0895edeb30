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

// Only into a window that is still there.
HRESULT STDMETHODCALLTYPE TBrowserHost::CanInPlaceActivate() {
    return IsWindow(host_) ? S_OK : S_FALSE;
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
    ComPtr<IOleInPlaceObject> inPlace;
    if (object_ && SUCCEEDED(object_.As(&inPlace)))
        inPlace->SetObjectRects(position, position);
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

// The window's own box of the attempt waits in the same way (TDownloadAttempt::DeferClose): a
// window closed under a modal loop would be pulled from under the code that runs it.
HRESULT STDMETHODCALLTYPE TBrowserHost::EnableModeless(BOOL enable) {
    if (!enable) {
        ++modalLoops_;
    } else if (modalLoops_ > 0 && --modalLoops_ == 0 && closeDeferred_) {
        closeDeferred_ = false;
        // Not to a window that has gone: a null window would make it a message to the thread.
        if (HWND window = GetAncestor(host_, GA_ROOT))
            PostMessageA(window, WM_CLOSE, 0, 0);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::TranslateAccelerator(LPMSG, WORD) {
    return S_FALSE;
}

// --- IDocHostUIHandler: the control's look and its own user interface, left as it is ------------

HRESULT STDMETHODCALLTYPE TBrowserHost::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
    return S_FALSE;  // the control's own menu
}

// The window is drawn at the monitor's scale (the program says it is aware of it): without
// DPI_AWARE the control would draw its pages at 100 % inside it. The frame around the browser
// is the window's, so the control draws no sunken border of its own.
HRESULT STDMETHODCALLTYPE TBrowserHost::GetHostInfo(DOCHOSTUIINFO* info) {
    if (!info || info->cbSize < sizeof(DOCHOSTUIINFO))
        return E_INVALIDARG;
    info->dwFlags = DOCHOSTUIFLAG_DPI_AWARE | DOCHOSTUIFLAG_NO3DBORDER;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    info->pchHostCss = nullptr;
    info->pchHostNS = nullptr;
    return S_OK;
}

// No menus or toolbars of the window's for the control to show or hide.
HRESULT STDMETHODCALLTYPE TBrowserHost::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                               IOleInPlaceFrame*, IOleInPlaceUIWindow*) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::HideUI() {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::UpdateUI() {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::OnDocWindowActivate(BOOL) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::OnFrameWindowActivate(BOOL) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) {
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::TranslateAccelerator(LPMSG, const GUID*, DWORD) {
    return S_FALSE;  // the control handles its keys itself
}

HRESULT STDMETHODCALLTYPE TBrowserHost::GetOptionKeyPath(LPOLESTR* key, DWORD) {
    if (key)
        *key = nullptr;
    return S_FALSE;  // the system's settings
}

HRESULT STDMETHODCALLTYPE TBrowserHost::GetDropTarget(IDropTarget*, IDropTarget** target) {
    if (target)
        *target = nullptr;
    return E_NOTIMPL;  // the control's own
}

HRESULT STDMETHODCALLTYPE TBrowserHost::GetExternal(IDispatch** external) {
    if (external)
        *external = nullptr;
    return S_FALSE;  // nothing of the program is open to a page's script
}

HRESULT STDMETHODCALLTYPE TBrowserHost::TranslateUrl(DWORD, LPWSTR, LPWSTR* translated) {
    if (translated)
        *translated = nullptr;
    return S_FALSE;
}

HRESULT STDMETHODCALLTYPE TBrowserHost::FilterDataObject(IDataObject*, IDataObject** filtered) {
    if (filtered)
        *filtered = nullptr;
    return S_FALSE;
}

// --- IDispatch: the control's events and the site's ambient properties -------------------------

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

HRESULT STDMETHODCALLTYPE TBrowserHost::Invoke(DISPID id, REFIID, LCID, WORD flags,
                                               DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                                               UINT*) {
    // The control reads the site's ambient properties (user mode, download control, silence,
    // offline...) as properties; the site holds none of them, and says so, so that the
    // control keeps its own defaults rather than taking an empty answer for a setting.
    if (flags & DISPATCH_PROPERTYGET)
        return DISP_E_MEMBERNOTFOUND;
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
