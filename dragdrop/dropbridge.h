#pragma once

// Where the system has no OLE of its own: on Windows the system calls TDragAndDropOLE itself.
#ifndef _WIN32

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

// Installed on a registered widget: turns its drag-enter, move, leave and drop events into
// calls on the drop target, and the target's effect back into Qt's accept or ignore.
class DropBridge : public QObject {
  public:
    DropBridge(QWidget* window, IDropTarget* target);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    IDropTarget* target_;
};

#endif
