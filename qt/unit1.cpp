#include "unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>

#include <algorithm>
#include <cstring>
#include <vector>

#include "dragtext.h"
#include "dropbridge.h"
#include "droppicture.h"
#include "gauge.h"
#include "mainwindowaccessible.h"
#include "messageboxes.h"
#include "skinnedframe.h"
#include "webbrowser.h"

TForm1::TForm1(QWidget* parent) : QWidget(parent), dialogs_(std::make_unique<TMessageBoxes>()) {
    InstallMainWindowAccessibility();
    CreateControls();
    setWindowIcon(QIcon(QStringLiteral(":/mossgrab/icon.png")));
    bsbsnsknfrm1 = new TSkinnedFrame(this, frameLayout_);
    FormCreate();
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::FormCreate() {
    // Hides pnl1 and clears the program-wide state.
    Attempt = std::make_unique<TDownloadAttempt>(static_cast<AttemptView&>(*this));
    ole_ = std::make_unique<OleSession>();
    dropWindow_ = new DropBridge(pnl3);
    if (ole_->Ok()) {
        DropTarget = std::make_unique<TDragAndDropOLE>(
            dropWindow_, [this](unsigned message) { Attempt->Perform(message); },
            [this] { return Attempt->AcceptsDrop(); });
        // Without a registration no drop arrives; pasting a link still works.
        if (!DropTarget->Registered())
            DropTarget.reset();
    }
}

void TForm1::FormDestroy() {
    // Withdraws pnl3's registration.
    DropTarget.reset();
    ole_.reset();
    // A transfer still running is stopped, and its worker waited for until its ".down" is
    // gone; what it had already queued goes with this object.
    Attempt.reset();
}

bool TForm1::focusNextPrevChild(bool next) {
    // The keyboard's road through the window: keywords, search, the picture to paste a link
    // on, Stop while it shows, then the browser. Laid out here rather than in Qt's focus
    // chain, which the frame and the browser's own view join in whatever order they appear.
    const std::vector<QWidget*> road{edt1, btn1, img1, Button1, wb1};
    QWidget* current = QApplication::focusWidget();
    if (current && wb1->isAncestorOf(current))
        current = wb1;
    const auto at = std::find(road.begin(), road.end(), current);
    if (at == road.end())
        return QWidget::focusNextPrevChild(next);
    const std::size_t count = road.size();
    const std::size_t from = static_cast<std::size_t>(at - road.begin());
    for (std::size_t step = 1; step < count; ++step) {
        QWidget* candidate = road[(from + (next ? step : count - step)) % count];
        if (candidate->isVisible() && candidate->isEnabled()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (!placed_) {
        // Centred on the whole desktop the first time it appears: on all of it, task bars
        // included, not on the work area of the screen it happens to start on.
        placed_ = true;
        if (QScreen* desktop = screen())
            move(desktop->virtualGeometry().center() - rect().center());
    }
    Attempt->FormShow();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (Attempt && Attempt->DeferClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == btn1 || watched == Button1) && event->type() == QEvent::KeyPress) {
        // Enter on a focused button presses it, as Space does.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            static_cast<QAbstractButton*>(watched)->animateClick();
            return true;
        }
    }
    if (watched == edt1 && CompletesClick(edt1, event)) {
        Attempt->edt1Click();
    } else if (watched == Label1 && CompletesClick(Label1, event)) {
        Attempt->Label1Click();
    } else if (watched == edt1 && event->type() == QEvent::KeyPress) {
        // Return, and Enter on the keypad, are the classic Enter; the key still goes on to
        // the box.
        const int key = static_cast<QKeyEvent*>(event)->key();
        Attempt->edt1KeyDown(key == Qt::Key_Return || key == Qt::Key_Enter ? KeyEnter : 0);
    }
    return QWidget::eventFilter(watched, event);
}

bool TForm1::CompletesClick(QWidget* control, QEvent* event) {
    // A click is the left button pressed and released on the same control, as a push button
    // has it: a press that began elsewhere, another button, or a release dragged off the
    // control clicks nothing.
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (type == QEvent::MouseButtonPress) {
        pressedControl_ = control;
        return false;
    }
    const bool clicked =
        pressedControl_ == control && control->rect().contains(mouse->position().toPoint());
    pressedControl_ = nullptr;
    return clicked;
}
void TForm1::PasteLink() {
    Attempt->PasteLink(
        DragText(QGuiApplication::clipboard()->mimeData()).toLocal8Bit().toStdString());
}

void TForm1::ShowProgressPanel(bool shown) {
    pnl1->setVisible(shown);
}

void TForm1::SetGauge(int percent) {
    g1->SetProgress(percent);
}

void TForm1::EnableSearchButton(bool enabled) {
    btn1->setEnabled(enabled);
}

std::string TForm1::KeywordText() const {
    return edt1->text().toLocal8Bit().toStdString();
}

void TForm1::ClearKeywordText() {
    edt1->clear();
}

void TForm1::Navigate(const std::string& address) {
    wb1->Navigate(QString::fromLocal8Bit(address));
}

void TForm1::ShowMessage(const std::string& text) {
    Dialogs().ShowMessage(text);
}

bool TForm1::AskYesNo(const std::string& text, const std::string& caption) {
    return Dialogs().AskYesNo(text, caption);
}

void TForm1::ShellOpen(const std::string& target) {
    Dialogs().ShellOpen(target);
}

void TForm1::ProcessMessages() {
    QCoreApplication::processEvents();
}

void TForm1::PostToWindow(unsigned message, int value) {
    // From the worker's thread. The messages wait in a queue of our own; Qt's event loop is
    // only asked to deliver them, once for however many arrive before it does. A delivery
    // still waiting when the window goes is dropped with it.
    if (posted_.Post(message, value))
        QMetaObject::invokeMethod(this, "DeliverPosted", Qt::QueuedConnection);
}

void TForm1::CarryOutDeferredClose() {
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TForm1::DeliverPosted() {
    posted_.DeliverTo(Attempt.get());
}
