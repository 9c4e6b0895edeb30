/*
 * Moves or sizes the window while it holds the mouse and the keyboard. BeginKeyboardTrack records
 * the starting geometry and an anchor point for the pointer; arrow keys and mouse moves then
 * change one shared offset, from which ApplyKeyboardTrack works out the geometry afresh.
 * HandleKeyboardTrackEvent drives this until EndKeyboardTrack keeps or undoes the result and lets
 * both go.
 */
#include "skinnedframe.h"

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

#include "skinnedframewidgets.h"

namespace {

// The system menu's Move and Size step, as the arrow keys move a classic window; Ctrl gives 1.
constexpr int KeyboardStep = 8;

}  // namespace

void TSkinnedFrame::BeginKeyboardMove() {
    BeginKeyboardTrack(KeyboardTrack::Move);
}

void TSkinnedFrame::BeginKeyboardSize() {
    BeginKeyboardTrack(KeyboardTrack::Size);
}

void TSkinnedFrame::BeginKeyboardTrack(KeyboardTrack track) {
    const bool allowed =
        track == KeyboardTrack::Move ? moveAction_->isEnabled() : sizeAction_->isEnabled();
    // A second start would overwrite the geometry that Esc returns to.
    if (!allowed || IsKeyboardTracking())
        return;
    keyboardTrack_ = track;
    trackStartGeometry_ = window_->geometry();
    trackOffset_ = QPoint();
    // The pointer goes where a mouse would hold the window, so that it can take over smoothly.
    trackAnchor_ = track == KeyboardTrack::Move
                       ? caption_->mapToGlobal(caption_->rect().center())
                       : window_->mapToGlobal(window_->rect().bottomRight());
    QCursor::setPos(trackAnchor_);
    window_->grabMouse(track == KeyboardTrack::Move ? Qt::SizeAllCursor : Qt::SizeFDiagCursor);
    window_->grabKeyboard();
}

void TSkinnedFrame::ApplyKeyboardTrack() {
    QRect geometry = trackStartGeometry_;
    if (keyboardTrack_ == KeyboardTrack::Move) {
        geometry.translate(trackOffset_);
    } else {
        // The top left corner stays put, and the size asked for stops at 1: width 300 with an
        // offset of -400 gives max(1, -100) = 1.
        geometry.setSize(QSize(std::max(1, geometry.width() + trackOffset_.x()),
                               std::max(1, geometry.height() + trackOffset_.y())));
    }
    window_->setGeometry(geometry);
}

void TSkinnedFrame::EndKeyboardTrack(bool keep) {
    if (!keep)
        window_->setGeometry(trackStartGeometry_);
    keyboardTrack_ = KeyboardTrack::None;
    window_->releaseKeyboard();
    window_->releaseMouse();
}

// Returns true for events it has used up. Call it only while tracking: ApplyKeyboardTrack takes
// any state but Move for sizing.
bool TSkinnedFrame::HandleKeyboardTrackEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            const int step = key->modifiers() & Qt::ControlModifier ? 1 : KeyboardStep;
            switch (key->key()) {
                case Qt::Key_Left:
                    trackOffset_.rx() -= step;
                    break;
                case Qt::Key_Right:
                    trackOffset_.rx() += step;
                    break;
                case Qt::Key_Up:
                    trackOffset_.ry() -= step;
                    break;
                case Qt::Key_Down:
                    trackOffset_.ry() += step;
                    break;
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    EndKeyboardTrack(true);
                    return true;
                case Qt::Key_Escape:
                    EndKeyboardTrack(false);
                    return true;
                default:
                    return true;
            }
            // The pointer follows the keys, so a later mouse move carries on from the same offset:
            // anchor x 500 and offset 8 put it at 508, and 508 - 500 is 8 again.
            QCursor::setPos(trackAnchor_ + trackOffset_);
            ApplyKeyboardTrack();
            return true;
        }
        // Of the mouse button events only a press ends the tracking; a release left over from
        // choosing the menu entry must not.
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::MouseMove:
            trackOffset_ =
                static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - trackAnchor_;
            ApplyKeyboardTrack();
            return true;
        case QEvent::MouseButtonPress:
            EndKeyboardTrack(true);
            return true;
        case QEvent::ActivationChange:
            // The window is no longer active, so the grabs must go; the result is kept, and false
            // leaves the event to others.
            if (!window_->isActiveWindow())
                EndKeyboardTrack(true);
            return false;
        default:
            return false;
    }
}
