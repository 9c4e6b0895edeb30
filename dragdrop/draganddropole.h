#pragma once

#include <atomic>
#include <functional>

#include "oleinterfaces.h"

// The drop target of the drop picture: accepts anything offered as plain text, keeps the text
// in DroppedUrl and has the main window start a download at once, before the drop returns.
class TDragAndDropOLE : public IDropTarget {
  public:
    // Sends a window message to the main window and returns once it has been handled.
    using SendMessageFunction = std::function<void(unsigned message)>;

    // Registers window as a drop target; the destructor withdraws the registration.
    TDragAndDropOLE(QWidget* window, SendMessageFunction sendMessage);
    ~TDragAndDropOLE();
    TDragAndDropOLE(const TDragAndDropOLE&) = delete;
    TDragAndDropOLE& operator=(const TDragAndDropOLE&) = delete;

    HRESULT QueryInterface(const InterfaceId& iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    HRESULT DragEnter(IDataObject* data, std::uint32_t keyState, POINTL point,
                      std::uint32_t* effect) override;
    HRESULT DragOver(std::uint32_t keyState, POINTL point, std::uint32_t* effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject* data, std::uint32_t keyState, POINTL point,
                 std::uint32_t* effect) override;

    HRESULT EnterResult = E_FAIL;  // the format check of the last DragEnter
    FORMATETC TextFormat;
    std::atomic<std::int32_t> RefCount{0};

  private:
    QWidget* window_;
    SendMessageFunction sendMessage_;
};
