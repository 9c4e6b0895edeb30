#include "unit1.h"

#include <QAccessible>
#include <QAccessibleWidget>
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
#include <QShortcut>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

#include "downloadattempt.h"
#include "dragtext.h"
#include "droppicture.h"
#include "gauge.h"
#include "sharedstate.h"
#include "skinnedframe.h"
#include "webbrowser.h"
#include "windowmessages.h"
#ifdef _WIN32
#include "nativemessages.h"
#endif

namespace {

constexpr const char* KeywordHint = "Type Keywords Here";

constexpr const char* TextNoUrl = "Please type URL correctly";
constexpr const char* TextDownloadError =
    "Download error, please check your internet connection and retry";
constexpr const char* TextBadPage = "The YouTube URL is not correct, Please Retype URL";

}  // namespace

namespace {

// A plain widget reads as a "filler" to screen readers; the main window is a frame named by
// its title.
QAccessibleInterface* MainWindowAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("TForm1") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), dialogs_(std::make_unique<UserDialogs>()) {
    static const bool accessible = [] {
        QAccessible::installFactory(MainWindowAccessible);
        return true;
    }();
    (void)accessible;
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
    };
    registerDropTarget();
    // Qt may make the native windows anew (for the browser's graphics); the registration has
    // to follow pnl3's window, but not after FormDestroy.
    WhenNativeWindowsChange({this, pnl3}, [this, registerDropTarget] {
        if (DropTarget)
            registerDropTarget();
    });
#else
    DropTarget =
        std::make_unique<TDragAndDropOLE>(pnl3, [this](unsigned message) { Perform(message); });
#endif
    DroppedUrl.clear();
    StopPressed = false;
    Downloading = false;
}

void TForm1::FormDestroy() {
    // Withdraws pnl3's registration. A worker still running keeps going; its signals die
    // with this window's connections, so nothing reaches the destroyed window.
    DropTarget.reset();
    OleUninitialize();
}

void TForm1::CreateControls() {
    setWindowTitle(QStringLiteral("Mossgrab - The Easiest YouTube Downloader from ") +
                   QLatin1String(PublisherDomain));
    // Where the classic dialog font is missing, Arial's metric twin keeps the captions
    // inside the places the layout gives them.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(10);
    setFont(font);

    frameLayout_ = new QVBoxLayout(this);
    frameLayout_->setContentsMargins(0, 0, 0, 0);
    frameLayout_->setSpacing(0);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    client_->setAutoFillBackground(true);
    QPalette white = client_->palette();
    white.setColor(QPalette::Window, Qt::white);
    client_->setPalette(white);
    client_->resize(826, 592);
    frameLayout_->addWidget(client_);

    auto* clientLayout = new QVBoxLayout(client_);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);

    pnl2 = new QFrame(client_);
    pnl2->setObjectName(QStringLiteral("pnl2"));
    pnl2->setFixedHeight(161);
    pnl2->setFrameShape(QFrame::Panel);
    pnl2->setFrameShadow(QFrame::Raised);
    clientLayout->addWidget(pnl2);

    wb1 = new TWebBrowser(client_);
    wb1->setObjectName(QStringLiteral("wb1"));
    wb1->setMinimumSize(0, 0);
    clientLayout->addWidget(wb1, 1);

    lbl1 = new QLabel(pnl2);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setGeometry(341, 93, 3, 13);

    btn1 = new QToolButton(pnl2);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setGeometry(549, 41, 141, 31);
    btn1->setText(QStringLiteral("Mossgrab"));
    connect(btn1, &QToolButton::clicked, this, [this] { btn1Click(); });

    lbl4 = new QLabel(pnl2);
    lbl4->setObjectName(QStringLiteral("lbl4"));
    lbl4->setGeometry(319, 78, 439, 39);
    lbl4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl4->setText(QStringLiteral(
        "Type keywords above and click \"Mossgrab\" button.\n\n"
        "Drag YouTube link to the left image.(For example:www.youtube.com/watch?v=s4mpleV1deo"));

    Label1 = new QLabel(pnl2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("Click here to enjoy more video mossgrab."));
    // Labels size themselves to their text: a substitute font may need a few more pixels.
    Label1->setGeometry(320, 128, std::max(172, Label1->sizeHint().width()), 13);
    Label1->setCursor(Qt::PointingHandCursor);
    QPalette linkPalette = Label1->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    // The link sits on a strip of the button-face colour, not on the panel's.
    linkPalette.setColor(QPalette::Window, linkPalette.color(QPalette::Button));
    Label1->setPalette(linkPalette);
    Label1->setAutoFillBackground(true);
    Label1->installEventFilter(this);

    pnl1 = new QFrame(pnl2);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->setGeometry(320, 16, 369, 25);
    pnl1->setFrameShape(QFrame::NoFrame);

    g1 = new TGauge(pnl1);
    g1->setObjectName(QStringLiteral("g1"));
    g1->setGeometry(81, 0, 216, 25);
    g1->SetProgress(50);

    lbl2 = new QLabel(pnl1);
    lbl2->setObjectName(QStringLiteral("lbl2"));
    lbl2->setGeometry(0, 0, 74, 25);
    lbl2->setText(QStringLiteral("Downloading... "));
    lbl2->setAutoFillBackground(true);
    QPalette highlightText = lbl2->palette();
    highlightText.setColor(QPalette::Window, palette().color(QPalette::HighlightedText));
    lbl2->setPalette(highlightText);

    Button1 = new QPushButton(pnl1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(296, 0, 73, 25);
    Button1->setText(QStringLiteral("Stop"));
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    edt1 = new QLineEdit(pnl2);
    edt1->setObjectName(QStringLiteral("edt1"));
    edt1->setGeometry(315, 47, 225, 21);
    edt1->setText(QLatin1String(KeywordHint));
    edt1->installEventFilter(this);

    pnl3 = new QFrame(pnl2);
    pnl3->setObjectName(QStringLiteral("pnl3"));
    pnl3->setGeometry(7, 7, 308, 153);
    pnl3->setFrameShape(QFrame::NoFrame);

    img1 = new DropPicture(pnl3, [this] { PasteLink(); });
    img1->setObjectName(QStringLiteral("img1"));
    img1->setGeometry(4, 0, 308, 153);
    img1->setScaledContents(true);
    img1->setPixmap(QPixmap(QStringLiteral(":/mossgrab/logo.png")));
    img1->setToolTip(QStringLiteral("Drag the YouTube URL here."));
    img1->setAccessibleName(img1->toolTip());
    edt1->setAccessibleName(QStringLiteral("Keywords"));

    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(btn1), static_cast<QAbstractButton*>(Button1)})
        button->installEventFilter(this);
    auto* closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);

    resize(826, 592);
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
    PostWorkerMessages(worker, this);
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
        Dialogs().ShellOpen(VideosFolder(exeDir_) + PathSeparator);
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
    Perform(WM_START_DOWNLOAD);
}

void TForm1::Label1Click() {
    Dialogs().ShellOpen(std::string("http://") + PublisherDomain + "/");
}
