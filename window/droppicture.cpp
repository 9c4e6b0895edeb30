#include "droppicture.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionFocusRect>

DropPicture::DropPicture(QWidget* parent, std::function<void()> pasteLink)
    : QLabel(parent), pasteLink_(std::move(pasteLink)) {
    setFocusPolicy(Qt::StrongFocus);
}

void DropPicture::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect().adjusted(1, 1, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void DropPicture::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        pasteLink_();
        return;
    }
    QLabel::keyPressEvent(event);
}

void DropPicture::contextMenuEvent(QContextMenuEvent* event) {
    // A popup, not a nested loop: nothing waits on the menu.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Paste link"), this, [this] { pasteLink_(); });
    menu->popup(event->globalPos());
}
