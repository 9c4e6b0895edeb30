#include "skinnedframe.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "skinnedframewidgets.h"

namespace {

// Neither minimised, maximised nor full screen; windowState() also carries Qt::WindowActive.
bool IsNormalState(const QWidget* window) {
    return !(window->windowState() &
             (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

}  // namespace

TSkinnedFrame::TSkinnedFrame(QWidget* window, QVBoxLayout* frameLayout, const QString& skinPath)
    : QObject(window), window_(window), layout_(frameLayout), skin_(TSkinData::Load(skinPath)) {
    if (QLayoutItem* item = layout_->count() > 0 ? layout_->itemAt(0) : nullptr)
        client_ = item->widget();
    const QSize clientSize = client_ ? client_->size() : window_->size();

    const bool wasVisible = window_->isVisible();
    window_->setWindowFlag(Qt::FramelessWindowHint, true);

    BuildSystemMenu();
    BuildCaption();
    BuildBorders();

    const int border = skin_.BorderWidth;
    layout_->setContentsMargins(border, border, border, border);
    layout_->setSpacing(0);
    layout_->insertWidget(0, caption_);
    // The layout would otherwise hold the window at its contents' minimum, and roll-up and the
    // user may both make it smaller than that.
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
    window_->setMinimumSize(0, 0);
    window_->resize(clientSize.width() + 2 * border,
                    clientSize.height() + skin_.CaptionHeight + 2 * border);

    // The keys a window's frame answers to.
    auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), window_);
    connect(menuKey, &QShortcut::activated, this, [this] { ShowSystemMenu(); });
    // Alt+F4 is the Close item's own shortcut, on the window as well as in the menu.
    window_->addAction(closeAction_);

    window_->installEventFilter(this);
    SyncWithWindowState();
    PlaceBorders();
    if (wasVisible)
        window_->show();
}

void TSkinnedFrame::BuildSystemMenu() {
    systemMenu_ = new QMenu(window_);
    systemMenu_->setObjectName(QStringLiteral("systemMenu"));
    const auto addItem = [this](const char* name, const QIcon& icon, const char* text,
                                auto handler) {
        QAction* action = systemMenu_->addAction(icon, QLatin1String(text));
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    restoreAction_ = addItem("restoreAction", skin_.GlyphIcon(TSkinData::Restore), "&Restore",
                             [this] { Restore(); });
    moveAction_ = addItem("moveAction", QIcon(), "&Move", [this] { BeginKeyboardMove(); });
    sizeAction_ = addItem("sizeAction", QIcon(), "&Size", [this] { BeginKeyboardSize(); });
    minimizeAction_ = addItem("minimizeAction", skin_.GlyphIcon(TSkinData::Minimize), "Mi&nimise",
                              [this] { Minimize(); });
    maximizeAction_ = addItem("maximizeAction", skin_.GlyphIcon(TSkinData::Maximize), "Ma&ximise",
                              [this] { Maximize(); });
    systemMenu_->addSeparator();
    // The shortcut as the action's own, not as text after a tab: the menu shows it all the
    // same, and a screen reader hears the item as "Close" with Alt+F4 as its key binding.
    closeAction_ = addItem("closeAction", skin_.GlyphIcon(TSkinData::Close), "&Close",
                           [this] { window_->close(); });
    closeAction_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(systemMenu_, &QMenu::aboutToShow, this, [this] { SyncWithWindowState(); });
}

void TSkinnedFrame::ShowSystemMenu() {
    // Below the frame's icon, where a click on the icon opens it too.
    // Showing brings the items' states up to date; the first usable one takes the keyboard.
    systemMenu_->popup(systemButton_->mapToGlobal(QPoint(0, systemButton_->height())));
    for (QAction* action : systemMenu_->actions()) {
        if (action->isEnabled() && !action->isSeparator()) {
            systemMenu_->setActiveAction(action);
            break;
        }
    }
}

void TSkinnedFrame::SyncWithWindowState() {
    const Qt::WindowStates state = window_->windowState();
    const bool minimized = state & Qt::WindowMinimized;
    const bool maximized = state & (Qt::WindowMaximized | Qt::WindowFullScreen);
    // Maximised by the system (a keyboard shortcut, a snap) while rolled up: nothing to unroll.
    if (rolledUp_ && maximized) {
        rolledUp_ = false;
        if (client_)
            client_->show();
    }
    SyncButtons(maximized, minimized);

    restoreAction_->setEnabled(maximized || minimized || rolledUp_);
    moveAction_->setEnabled(!maximized && !minimized);
    sizeAction_->setEnabled(!maximized && !minimized && !rolledUp_);
    minimizeAction_->setEnabled(!minimized);
    maximizeAction_->setEnabled(!maximized);
    closeAction_->setEnabled(true);
    RepaintFrame();
}

bool TSkinnedFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_)
        return QObject::eventFilter(watched, event);
    if (IsKeyboardTracking() && HandleKeyboardTrackEvent(event))
        return true;
    switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
            PlaceBorders();
            break;
        case QEvent::ActivationChange:
        case QEvent::PaletteChange:
        case QEvent::WindowTitleChange:
            RepaintFrame();
            break;
        case QEvent::WindowIconChange:
            systemButton_->SetPicture(window_->windowIcon());
            break;
        case QEvent::WindowStateChange:
            SyncWithWindowState();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

// --- Roll-up, minimise, maximise and restore ---------------------------------------------------

void TSkinnedFrame::RollUp() {
    if (rolledUp_ || !IsNormalState(window_))
        return;
    unrolledGeometry_ = window_->geometry();
    rolledUp_ = true;
    if (client_)
        client_->hide();
    window_->resize(window_->width(), skin_.CaptionHeight + 2 * skin_.BorderWidth);
    SyncWithWindowState();
}

void TSkinnedFrame::RollDown() {
    if (!rolledUp_)
        return;
    rolledUp_ = false;
    if (client_)
        client_->show();
    // Unrolled where the caption now stands: the user may have moved it while rolled up.
    window_->setGeometry(QRect(window_->geometry().topLeft(), unrolledGeometry_.size()));
    SyncWithWindowState();
}

void TSkinnedFrame::ToggleRolledUp() {
    if (rolledUp_)
        RollDown();
    else
        RollUp();
}

void TSkinnedFrame::Minimize() {
    window_->showMinimized();
}

void TSkinnedFrame::Maximize() {
    RollDown();
    window_->showMaximized();
}

void TSkinnedFrame::Restore() {
    if (window_->isMinimized()) {
        // Back to what it was before: maximised stays maximised.
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
        window_->activateWindow();
    } else if (rolledUp_) {
        RollDown();
    } else {
        window_->showNormal();
    }
}

void TSkinnedFrame::ToggleMaximized() {
    if (window_->isMaximized())
        Restore();
    else
        Maximize();
}

// --- Moving and resizing with the mouse --------------------------------------------------------

Qt::Edges TSkinnedFrame::ResizeEdgesAt(QPoint windowPos) const {
    const QRect frame = window_->rect();
    const int border = skin_.BorderWidth;
    if (!IsNormalState(window_) || !frame.contains(windowPos) ||
        frame.adjusted(border, border, -border, -border).contains(windowPos)) {
        return {};
    }
    // Near a corner a press takes both edges, so the grip is wider than the thin border.
    const int grip = std::max(border, skin_.CornerGrip);
    Qt::Edges edges;
    if (windowPos.x() < grip)
        edges |= Qt::LeftEdge;
    else if (windowPos.x() >= frame.width() - grip)
        edges |= Qt::RightEdge;
    if (windowPos.y() < grip)
        edges |= Qt::TopEdge;
    else if (windowPos.y() >= frame.height() - grip)
        edges |= Qt::BottomEdge;
    // Rolled up, the height is the caption's: only the width may change.
    if (rolledUp_)
        edges &= Qt::LeftEdge | Qt::RightEdge;
    return edges;
}

void TSkinnedFrame::StartMove(QPoint globalPos) {
    if (!IsNormalState(window_))
        return;
    QWindow* handle = window_->windowHandle();
    if (handle && handle->startSystemMove())
        return;
    drag_ = Drag{true, {}, globalPos, window_->geometry()};
}

void TSkinnedFrame::StartResize(Qt::Edges edges, QPoint globalPos) {
    if (!edges)
        return;
    QWindow* handle = window_->windowHandle();
    if (handle && handle->startSystemResize(edges))
        return;
    drag_ = Drag{true, edges, globalPos, window_->geometry()};
}

void TSkinnedFrame::ContinueDrag(QPoint globalPos) {
    if (!drag_.Active)
        return;
    const QPoint delta = globalPos - drag_.PressPos;
    const QRect start = drag_.StartGeometry;
    QRect geometry = start;
    if (!drag_.Edges) {
        geometry.translate(delta);
    } else {
        // No minimum size, but an edge never passes the opposite one.
        if (drag_.Edges & Qt::LeftEdge)
            geometry.setLeft(std::min(start.left() + delta.x(), start.right()));
        if (drag_.Edges & Qt::RightEdge)
            geometry.setRight(std::max(start.right() + delta.x(), start.left()));
        if (drag_.Edges & Qt::TopEdge)
            geometry.setTop(std::min(start.top() + delta.y(), start.bottom()));
        if (drag_.Edges & Qt::BottomEdge)
            geometry.setBottom(std::max(start.bottom() + delta.y(), start.top()));
    }
    window_->setGeometry(geometry);
}

void TSkinnedFrame::EndDrag() {
    drag_.Active = false;
}
