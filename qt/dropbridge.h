#pragma once

// The Qt window's drops: Qt's drag events turned into calls on the drop target, over the
// stand-in OLE interfaces (on Windows the system calls TDragAndDropOLE itself).

#include <QObject>
#include <QString>

#include <atomic>

#include "dragtext.h"
#include "oleinterfaces.h"

class QMimeData;

// A data object over a snapshot of a Qt drag's data, offering it as 8-bit text in the
// system code page with a terminating zero. Reference counted; starts at 1.
class MimeDataObject final : public IDataObject {
  public:
    explicit MimeDataObject(const QMimeData* mime);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT QueryGetData(FORMATETC* format) override;

  private:
    ~MimeDataObject() = default;

    std::atomic<std::int32_t> refCount_{1};
    bool hasText_;
    std::string text_;
};

// A widget as a drop window: while a target is registered, the widget accepts drops and its
// drag-enter, move, leave and drop events become calls on the target, and the target's effect
// Qt's accept or ignore. A child of the widget, so it goes with it.
class DropBridge : public QObject, public DropWindow {
  public:
    explicit DropBridge(QWidget* widget);

    HRESULT Register(IDropTarget* target) override;
    HRESULT Revoke() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* widget_;
    IDropTarget* target_ = nullptr;
};
