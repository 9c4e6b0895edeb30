#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "oleinterfaces.h"

// OLE for the user-interface thread, for as long as the object lives: initialised when it is
// made and uninitialised when it goes, but only when the initialisation succeeded.
class OleSession {
  public:
    OleSession() : Result(OleInitialize(nullptr)) {}
    ~OleSession() {
        if (Ok())
            OleUninitialize();
    }
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;

    bool Ok() const { return !Failed(Result); }
    const HRESULT Result;
};

// The drop target of the drop picture: accepts anything offered as plain text, keeps the text
// in DroppedUrl and has the main window start a download at once, before the drop returns. It
// answers a copy where the dragging program allows one, else a link, else nothing; never a
// move, which tells the dragging program to delete its text.
class TDragAndDropOLE final : public IDropTarget {
  public:
    // Whether a drop may start an attempt now (TDownloadAttempt::AcceptsDrop). Drops are
    // refused while Downloading is set whatever it answers.
    using AcceptsDropFunction = std::function<bool()>;

#ifdef _WIN32
    // Registers window as a drop target with the system; a drop sends WM_START_DOWNLOAD to
    // mainWindow with SendMessageA. The destructor withdraws the registration.
    TDragAndDropOLE(HWND window, HWND mainWindow, AcceptsDropFunction acceptsDrop = {});
#else
    // Sends a window message to the main window and returns once it has been handled.
    using SendMessageFunction = std::function<void(unsigned message)>;

    // Registers window as a drop target; the destructor withdraws the registration.
    TDragAndDropOLE(HWND window, SendMessageFunction sendMessage,
                    AcceptsDropFunction acceptsDrop = {});
#endif
    ~TDragAndDropOLE();
    TDragAndDropOLE(const TDragAndDropOLE&) = delete;
    TDragAndDropOLE& operator=(const TDragAndDropOLE&) = delete;

    // Whether the registration succeeded; without it no drop ever arrives.
    bool Registered() const {
        return !Failed(RegisterResult);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point,
                                        DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point,
                                   DWORD* effect) override;

    HRESULT EnterResult = E_FAIL;  // the format check of the last DragEnter
    FORMATETC TextFormat{};
    std::atomic<std::int32_t> RefCount{0};
    HRESULT RegisterResult = E_FAIL;

  private:
    bool Refused() const;
    // What DragEnter and DragOver answer: an effect the dragging program allows while the text
    // would be taken, else none.
    DWORD EffectShown(DWORD allowed) const;
    void SendStartDownload();

    HWND window_;
#ifdef _WIN32
    HWND mainWindow_;
#else
    SendMessageFunction sendMessage_;
#endif
    AcceptsDropFunction acceptsDrop_;
};
