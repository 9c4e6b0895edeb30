#pragma once

#include <QObject>
#include <QString>

#include <atomic>

#include "oleinterfaces.h"

class QMimeData;

// The text a drag offers: its first URL when it carries URLs (browsers put a link's title,
// not its address, in their plain text), else its plain text; empty when it offers neither.
QString DragText(const QMimeData* mime);

// A data object over a snapshot of a Qt drag's data, offering it as 8-bit text in the
// system code page with a terminating zero. Reference counted; starts at 1.
class MimeDataObject final : public IDataObject {
  public:
    explicit MimeDataObject(const QMimeData* mime);

    HRESULT QueryInterface(const InterfaceId& iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    HRESULT QueryGetData(const FORMATETC& format) override;
    HRESULT GetData(const FORMATETC& format, STGMEDIUM& medium) override;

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
