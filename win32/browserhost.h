#pragma once

#include <windows.h>

#include <exdisp.h>
#include <mshtmhst.h>
#include <ole2.h>
#include <wrl/client.h>

#include <atomic>
#include <memory>
#include <string>

// The system's web browser control (IWebBrowser2), hosted in place in a child window: the
// smallest OLE container it needs (client site, in-place site and frame, and the document
// host's handler, which tells the control how to draw), and a sink for its navigation events.
// The host window keeps the control covering its whole area.
//
// It is a COM object like any other: the control holds it through the references it counts, and
// the last Release frees it. The window holds its own reference through TBrowserHost::Pointer.
class TBrowserHost;
struct TBrowserHostRelease {
    void operator()(TBrowserHost* host) const;
};

class TBrowserHost final : public IOleClientSite,
                           public IOleInPlaceSite,
                           public IOleInPlaceFrame,
                           public IDocHostUIHandler,
                           public IDispatch {
  public:
    using Pointer = std::unique_ptr<TBrowserHost, TBrowserHostRelease>;
    // A host for the control in this window, with one reference: the pointer's.
    static Pointer Make(HWND host);
    TBrowserHost(const TBrowserHost&) = delete;
    TBrowserHost& operator=(const TBrowserHost&) = delete;

    // Makes the control and activates it in place; the result of the first step that failed,
    // and then nothing of the control is kept, nor does the control keep this host.
    HRESULT Create();
    bool Created() const { return browser_ != nullptr; }
    // Asks the control to show the address; the control's answer.
    HRESULT Navigate(const std::wstring& address);
    // Keeps the control over the host window's client area.
    void FitToHost();
    // Takes the control out of its place and lets it go, with every reference it holds here.
    void Destroy();

    // Whether the control keeps a page's script errors to itself, as the control says it does.
    bool Silent() const;

    // Activates the control for the user (OLEIVERB_UIACTIVATE): it takes the keyboard focus
    // and its page answers keys. False when the control refused. A click in the control does
    // this too, once the control is made.
    bool UIActivate();
    // Whether the keyboard focus is in the control.
    bool HasFocus() const;
    // A key for the page first, as a hosted control must get it before the window handles it:
    // Delete, Backspace, Ctrl+C/V/A, arrows, Page Down. True when the page took it.
    bool TranslateKey(MSG& message);

    // A close of the window asked for while the control runs a modal loop of its own (a page's
    // alert, a download's prompt: between EnableModeless(FALSE) and EnableModeless(TRUE)):
    // true means the close is remembered and asked for again, by a WM_CLOSE posted to the
    // top-level window, once the last such loop has ended; false means no loop runs.
    bool DeferClose();

    // The address the control last said it was about to show (BeforeNavigate2): only the last,
    // so that a long session does not collect every address it passed.
    const std::wstring& LastNavigation() const { return lastNavigation_; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override;
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override;
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override;
    HRESULT STDMETHODCALLTYPE ShowObject() override;
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override;
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override;
    // IOleWindow, for the in-place site and the frame alike
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override;
    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
    HRESULT STDMETHODCALLTYPE OnUIActivate() override;
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame,
                                               IOleInPlaceUIWindow** document, RECT* position,
                                               RECT* clip, OLEINPLACEFRAMEINFO* info) override;
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override;
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override;
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override;
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override;
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT position) override;
    // IOleInPlaceUIWindow and IOleInPlaceFrame
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override;
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override;
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override;
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override;
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override;
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override;
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override;
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override;
    // The control's modal loops begin (FALSE) and end (TRUE): for the frame and the document
    // host's handler alike.
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override;
    // IDocHostUIHandler
    HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override;
    HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override;
    HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                     IOleInPlaceFrame*, IOleInPlaceUIWindow*) override;
    HRESULT STDMETHODCALLTYPE HideUI() override;
    HRESULT STDMETHODCALLTYPE UpdateUI() override;
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override;
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override;
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override;
    HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD) override;
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget** target) override;
    HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) override;
    HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR* translated) override;
    HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject** filtered) override;
    // IDispatch: the control's events (DWebBrowserEvents2), and the site's ambient properties
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                     VARIANT*, EXCEPINFO*, UINT*) override;

  private:
    explicit TBrowserHost(HWND host);
    ~TBrowserHost();
    // Create's steps, which Create undoes when one fails.
    HRESULT MakeControl();
    // The host window's messages first: a click in the control activates it.
    static LRESULT CALLBACK HostWatcher(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR host);

    template <typename T>
    using ComPtr = Microsoft::WRL::ComPtr<T>;

    HWND host_;
    std::atomic<ULONG> references_{1};  // the host window's own
    ComPtr<IOleObject> object_;
    ComPtr<IWebBrowser2> browser_;
    ComPtr<IConnectionPoint> events_;
    DWORD eventsCookie_ = 0;
    ComPtr<IOleInPlaceActiveObject> activeObject_;  // while the control is UI-active
    int modalLoops_ = 0;                            // the control's modal loops now running
    bool closeDeferred_ = false;                    // a close waits for them to end
    std::wstring lastNavigation_;
};
