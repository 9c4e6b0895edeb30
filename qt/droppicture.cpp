#include "droppicture.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

DropPicture::DropPicture(QWidget* parent, std::function<void()> pasteLink)
    : QLabel(parent), pasteLink_(std::move(pasteLink)) {
    setFocusPolicy(Qt::StrongFocus);
}

void DropPicture::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // The style's own focus rectangle is a faint dotted line, lost on a busy picture.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::DashLine));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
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
