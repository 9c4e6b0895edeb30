/*
 * Translates between two drag-and-drop vocabularies. The event filter turns Qt's buttons,
 * modifiers and possible actions into OLE bit masks, calls the registered target, and Answer turns
 * the effect left by the target back into a Qt action. Enter and drop wrap the MIME data in a
 * temporary reference-counted object, while move passes only keys, point and effect. Nothing is
 * forwarded before Register or after Revoke, which switch the widget's drop acceptance and the
 * filter on and off together.
 */
#include "dropbridge.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace {

// Buttons and modifiers come from separate Qt sets but share one mask: a left-button drag with
// Ctrl held gives 0x01 | 0x08 = 0x09.
DWORD KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    // The classic key-state bits: left, right, shift, control, middle, alt.
    DWORD state = 0;
    if (buttons & Qt::LeftButton)
        state |= 0x01;
    if (buttons & Qt::RightButton)
        state |= 0x02;
    if (modifiers & Qt::ShiftModifier)
        state |= 0x04;
    if (modifiers & Qt::ControlModifier)
        state |= 0x08;
    if (buttons & Qt::MiddleButton)
        state |= 0x10;
    if (modifiers & Qt::AltModifier)
        state |= 0x20;
    return state;
}

// Builds the starting effect from what the drag source permits, so a source allowing copy and link
// gives DROPEFFECT_COPY | DROPEFFECT_LINK. Other Qt actions have no bit here and are dropped.
DWORD EffectsOf(Qt::DropActions actions) {
    DWORD effect = DROPEFFECT_NONE;
    if (actions & Qt::CopyAction)
        effect |= DROPEFFECT_COPY;
    if (actions & Qt::MoveAction)
        effect |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction)
        effect |= DROPEFFECT_LINK;
    return effect;
}

// Accepts the event with the effect the target chose, or refuses it.
void Answer(QDropEvent* event, DWORD effect) {
    // The order settles an answer with several bits set: copy wins over move, and move over link.
    if (effect & DROPEFFECT_COPY) {
        event->setDropAction(Qt::CopyAction);
    } else if (effect & DROPEFFECT_MOVE) {
        event->setDropAction(Qt::MoveAction);
    } else if (effect & DROPEFFECT_LINK) {
        event->setDropAction(Qt::LinkAction);
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    // Plain accept() keeps the action set above; acceptProposedAction() would put Qt's proposed
    // one back in its place.
    event->accept();
}

POINTL PointOf(const QDropEvent* event) {
    // The position is fractional and relative to the widget that receives the event, so it is
    // rounded to whole pixels but not mapped to the screen.
    const QPoint p = event->position().toPoint();
    return POINTL{p.x(), p.y()};
}

// Holds one reference for the length of a call and gives it back on every path.
struct DataObjectReference {
    explicit DataObjectReference(const QMimeData* mime) : object(new MimeDataObject(mime)) {}
    // Release instead of delete: a target that took its own reference during the call keeps the
    // object alive after this one is given back.
    ~DataObjectReference() { object->Release(); }
    // A copy would give the same single reference back twice.
    DataObjectReference(const DataObjectReference&) = delete;
    DataObjectReference& operator=(const DataObjectReference&) = delete;
    MimeDataObject* object;
};

}  // namespace

// The text is converted and copied here, so the object never goes back to the MIME data, which
// need not outlive the event. The flag is kept apart from the text because an empty string can
// still be an offered one.
MimeDataObject::MimeDataObject(const QMimeData* mime)
    : hasText_(mime && (mime->hasUrls() || mime->hasText())),
      text_(DragText(mime).toLocal8Bit().toStdString()) {}

HRESULT MimeDataObject::QueryInterface(REFIID iid, void** object) {
    if (iid == IID_IUnknown) {
        *object = static_cast<IUnknown*>(this);
        // The pointer handed out carries its own reference, which the caller must release.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG MimeDataObject::AddRef() {
    return static_cast<ULONG>(++refCount_);
}

ULONG MimeDataObject::Release() {
    // The count is held in a local because the members are gone once the object has deleted
    // itself.
    const std::int32_t count = --refCount_;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT MimeDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
    // Sharing the check keeps the two methods in agreement about the format, and a refused request
    // leaves the medium untouched.
    const HRESULT check = QueryGetData(format);
    if (Failed(check))
        return check;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = new GlobalMemory(text_ + '\0');
    // With no releasing object named, OLE's rule is that the receiver frees the memory itself.
    medium->pUnkForRelease = nullptr;
    return S_OK;
}

HRESULT MimeDataObject::QueryGetData(FORMATETC* format) {
    // tymed is a mask of the media the caller can take, so it is enough that global memory is
    // among them.
    if (format->cfFormat != CF_TEXT || !(format->tymed & TYMED_HGLOBAL) || !hasText_)
        return DV_E_FORMATETC;
    return S_OK;
}

DropBridge::DropBridge(QWidget* widget) : QObject(widget), widget_(widget) {
    setObjectName(QStringLiteral("DropBridge"));
}

// Only one target at a time: a second is refused and the first stays. The pointer is stored
// without taking a reference, so the target must live until Revoke.
HRESULT DropBridge::Register(IDropTarget* target) {
    if (target_)
        return DRAGDROP_E_ALREADYREGISTERED;
    target_ = target;
    widget_->setAcceptDrops(true);
    widget_->installEventFilter(this);
    return S_OK;
}

HRESULT DropBridge::Revoke() {
    if (!target_)
        return DRAGDROP_E_NOTREGISTERED;
    widget_->removeEventFilter(this);
    widget_->setAcceptDrops(false);
    target_ = nullptr;
    return S_OK;
}

bool DropBridge::eventFilter(QObject* watched, QEvent* event) {
    if (!target_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            DataObjectReference data(drag->mimeData());
            // The effect travels both ways: it goes in as what the source allows and comes back as
            // what the target chose.
            DWORD effect = EffectsOf(drag->possibleActions());
            target_->DragEnter(data.object, KeyState(drag->buttons(), drag->modifiers()),
                               PointOf(drag), &effect);
            Answer(drag, effect);
            return true;
        }
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            DWORD effect = EffectsOf(drag->possibleActions());
            target_->DragOver(KeyState(drag->buttons(), drag->modifiers()), PointOf(drag), &effect);
            Answer(drag, effect);
            return true;
        }
        case QEvent::DragLeave:
            target_->DragLeave();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // The drop gets a fresh data object, not the one shown at drag-enter.
            DataObjectReference data(drop->mimeData());
            DWORD effect = EffectsOf(drop->possibleActions());
            const HRESULT result = target_->Drop(
                data.object, KeyState(drop->buttons(), drop->modifiers()), PointOf(drop), &effect);
            // A failed drop is refused whatever effect the target left behind.
            Answer(drop, Failed(result) ? DROPEFFECT_NONE : effect);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
    }
}
