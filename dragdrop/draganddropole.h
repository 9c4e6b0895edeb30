#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "oleinterfaces.h"

// The drop target of the drop picture: accepts anything offered as plain text, keeps the text
// in DroppedUrl and has the main window start a download at once, before the drop returns.
class TDragAndDropOLE final : public IDropTarget {
  public:
#ifdef _WIN32
    // Registers window as a drop target with the system; a drop sends WM_START_DOWNLOAD to
    // mainWindow with SendMessageA. The destructor withdraws the registration.
    TDragAndDropOLE(HWND window, HWND mainWindow);
#else
    // Sends a window message to the main window and returns once it has been handled.
    using SendMessageFunction = std::function<void(unsigned message)>;

    // Registers window as a drop target; the destructor withdraws the registration.
    TDragAndDropOLE(QWidget* window, SendMessageFunction sendMessage);
#endif
    ~TDragAndDropOLE();
    TDragAndDropOLE(const TDragAndDropOLE&) = delete;
    TDragAndDropOLE& operator=(const TDragAndDropOLE&) = delete;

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

  private:
    void SendStartDownload();

#ifdef _WIN32
    HWND window_;
    HWND mainWindow_;
#else
    QWidget* window_;
    SendMessageFunction sendMessage_;
#endif
};
