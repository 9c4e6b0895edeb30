#pragma once

#include <windows.h>

#include <exdisp.h>
#include <ole2.h>

#include <atomic>
#include <memory>
#include <string>

// The system's web browser control (IWebBrowser2), hosted in place in a child window: the
// smallest OLE container it needs (client site, in-place site and frame), and a sink for its
// navigation events. The host window keeps the control covering its whole area.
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
                           public IDispatch {
  public:
    using Pointer = std::unique_ptr<TBrowserHost, TBrowserHostRelease>;
    // A host for the control in this window, with one reference: the pointer's.
    static Pointer Make(HWND host);
    TBrowserHost(const TBrowserHost&) = delete;
    TBrowserHost& operator=(const TBrowserHost&) = delete;

    // Makes the control and activates it in place; the result of the first step that failed.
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
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override;
    // IDispatch: the control's events (DWebBrowserEvents2)
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters,
                                     VARIANT*, EXCEPINFO*, UINT*) override;

  private:
    explicit TBrowserHost(HWND host);
    ~TBrowserHost();
    // The host window's messages first: a click in the control activates it.
    static LRESULT CALLBACK HostWatcher(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR host);

    HWND host_;
    std::atomic<ULONG> references_{1};  // the host window's own
    IOleObject* object_ = nullptr;
    IWebBrowser2* browser_ = nullptr;
    IConnectionPoint* events_ = nullptr;
    DWORD eventsCookie_ = 0;
    IOleInPlaceActiveObject* activeObject_ = nullptr;  // while the control is UI-active
    std::wstring lastNavigation_;
};
