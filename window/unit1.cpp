#include "unit1.h"

#include <QApplication>
#include <QClipboard>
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

#include "downloadattempt.h"
#include "dragtext.h"
#include "droppicture.h"
#include "gauge.h"
#include "mainwindowaccessible.h"
#include "sharedstate.h"
#include "skinnedframe.h"
#include "videopaths.h"
#include "webbrowser.h"
#include "windowmessages.h"
#ifdef _WIN32
#include "nativemessages.h"
#endif

namespace {

constexpr const char* TextNoUrl = "Please type URL correctly";
constexpr const char* TextDownloadError =
    "Download error, please check your internet connection and retry";
constexpr const char* TextBadPage = "The YouTube URL is not correct, Please Retype URL";

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), dialogs_(std::make_unique<UserDialogs>()) {
    InstallMainWindowAccessibility();
    exeDir_ = QDir::toNativeSeparators(QCoreApplication::applicationDirPath())
                  .toLocal8Bit()
                  .toStdString() +
              PathSeparator;
    CreateControls();
    setWindowIcon(QIcon(QStringLiteral(":/mossgrab/icon.png")));
    bsbsnsknfrm1 = new TSkinnedFrame(this, frameLayout_);

    idhtp1 = std::make_unique<HttpClient>();
    ConfigurePageClient(*idhtp1);

    FormCreate();
}

TForm1::~TForm1() {
    FormDestroy();
}

void TForm1::FormCreate() {
    pnl1->hide();
    OleInitialize(nullptr);
#ifdef _WIN32
    const auto registerDropTarget = [this] {
        DropTarget.reset();  // the window may be the same one: withdraw before registering
        DropTarget =
            std::make_unique<TDragAndDropOLE>(NativeWindowHandle(pnl3), NativeWindowHandle(this));
        SetOutcomeWindow(this);
    };
    registerDropTarget();
    // Qt may make the native windows anew (for the browser's graphics): the registration is
    // withdrawn while the old window still exists and made again on the new one.
    nativeWindowWatch_ = WatchNativeWindows(
        {this, pnl3}, [this] { DropTarget.reset(); }, registerDropTarget);
#else
    DropTarget =
        std::make_unique<TDragAndDropOLE>(pnl3, [this](unsigned message) { Perform(message); });
#endif
    DroppedUrl.clear();
    StopPressed = false;
    Downloading = false;
}

void TForm1::FormDestroy() {
#ifdef _WIN32
    // Nothing is registered again as the windows go with the form.
    delete nativeWindowWatch_;
    nativeWindowWatch_ = nullptr;
#endif
    // Withdraws pnl3's registration. A worker still running keeps going; its signals die
    // with this window's connections, so nothing reaches the destroyed window.
    DropTarget.reset();
    OleUninitialize();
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
    FormShow();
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
        edt1Click();
    } else if (watched == Label1 && CompletesClick(Label1, event)) {
        Label1Click();
    } else if (watched == edt1 && event->type() == QEvent::KeyPress) {
        edt1KeyDown(static_cast<QKeyEvent*>(event)->key());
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
#ifdef _WIN32
bool TForm1::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    if (const unsigned own = OwnWindowMessage(eventType, message)) {
        Perform(own);
        *result = 0;
        return true;
    }
    return QWidget::nativeEvent(eventType, message, result);
}
#endif

void TForm1::Perform(unsigned message) {
    switch (message) {
        case WM_DOWNLOAD_DONE:
            WMDownloadDone();
            break;
        case WM_DOWNLOAD_FAILED:
            WMDownloadFailed();
            break;
        case WM_START_DOWNLOAD:
            WMStartDownload();
            break;
        default:
            break;
    }
}

void TForm1::BackToIdle() {
    pnl1->hide();
    btn1->setEnabled(true);
    StopPressed = false;
    Downloading = false;
}

void TForm1::StartDownload() {
    QCoreApplication::processEvents();
    EnsureVideosFolder(exeDir_);
    if (!MentionsHttp(DroppedUrl))
        Dialogs().ShowMessage(TextNoUrl);

    Downloading = true;
    g1->SetProgress(0);
    btn1->setEnabled(false);
    const AttemptOutcome outcome = FetchWatchPage(*idhtp1, DroppedUrl, exeDir_);
    if (outcome.Result == AttemptOutcome::FetchFailed) {
        Dialogs().ShowMessage(TextDownloadError);
        BackToIdle();
        return;
    }
    btn1->setEnabled(true);
    if (outcome.Result == AttemptOutcome::NoPlayerArguments) {
        Dialogs().ShowMessage(TextBadPage);
        BackToIdle();
        return;
    }

    auto* worker = new TGetPage(outcome.DownloadAddress, outcome.SavePath, transferReadTimeout_);
    Worker = worker;
    SavePath = outcome.SavePath;
#ifdef _WIN32
    PostWorkerMessages(worker);
#else
    connect(worker, &TGetPage::MessagePosted, this, &TForm1::Perform, Qt::QueuedConnection);
#endif
    connect(worker, &TGetPage::ProgressChanged, g1, &TGauge::SetProgress, Qt::QueuedConnection);
    worker->Resume();
    pnl1->show();
}

void TForm1::WMDownloadDone() {
    const std::string question = "Download finished. The video is saved as " + SavePath +
                                 ". Do you want to open the folder to view the video?";
    if (Dialogs().AskYesNo(question, "Congratulation"))
        Dialogs().ShellOpen(VideosFolderToOpen(exeDir_));
    BackToIdle();
}

void TForm1::WMDownloadFailed() {
    if (!StopPressed)
        Dialogs().ShowMessage(TextDownloadError);
    BackToIdle();
}

void TForm1::Button1Click() {
    StopPressed = true;
    try {
        // Worker is null once the worker has deleted itself; the worker guards its client.
        if (Worker)
            Worker->DisconnectClient();
    } catch (...) {
        // Nothing to tell the user about a failed stop.
    }
}

void TForm1::FormShow() {
    wb1->Navigate(QStringLiteral("http://") + QLatin1String(PublisherHost) +
                  QStringLiteral("/blankyoutube.html"));
}

void TForm1::btn1Click() {
    if (edt1->text().isEmpty())
        return;
    wb1->Navigate(QStringLiteral("http://") + QLatin1String(PublisherHost) +
                  QStringLiteral("/youtubese.html?q=") + edt1->text());
}

void TForm1::edt1Click() {
    if (edt1->text() == QLatin1String(KeywordHint))
        edt1->clear();
}

void TForm1::edt1KeyDown(int key) {
    // Return, and Enter on the keypad; the key still goes on to the box.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        btn1Click();
}

void TForm1::PasteLink() {
    // What a drop of the clipboard's text does, and refused when a drop would be.
    if (Downloading)
        return;
    std::string text =
        DragText(QGuiApplication::clipboard()->mimeData()).toLocal8Bit().toStdString();
    text.resize(std::strlen(text.c_str()));  // a drop's text ends at its first zero byte
    if (text.empty())
        return;
    DroppedUrl = text;
#ifdef _WIN32
    // Through the system, as the drop target sends it.
    SendMessageA(NativeWindowHandle(this), WM_START_DOWNLOAD, 0, 0);
#else
    Perform(WM_START_DOWNLOAD);
#endif
}

void TForm1::Label1Click() {
    Dialogs().ShellOpen(std::string("http://") + PublisherDomain + "/");
}
