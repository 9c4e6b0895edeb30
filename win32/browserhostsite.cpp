// The browser host as the control sees it: the client site, the in-place site and frame, the
// document host's handler and the sink of its events (browserhost.cpp makes and keeps the control).

#include "browserhost.h"

#include <exdispid.h>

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
