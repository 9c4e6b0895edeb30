#include "unit1.h"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "filestream.h"
#include "gauge.h"
#include "sharedstate.h"
#include "skinnedframe.h"
#include "watchpage.h"
#include "webbrowser.h"
#include "windowmessages.h"
#ifdef _WIN32
#include "nativemessages.h"
#endif

namespace {

#ifdef _WIN32
constexpr char PathSeparator = '\\';
#else
constexpr char PathSeparator = '/';
#endif

constexpr const char* PageFile = "youtube.0";
constexpr const char* VideosFolderName = "My Videos";
constexpr const char* KeywordHint = "Type Keywords Here";

constexpr const char* TextNoUrl = "Please type URL correctly";
constexpr const char* TextDownloadError =
    "Download error, please check your internet connection and retry";
constexpr const char* TextBadPage = "The YouTube URL is not correct, Please Retype URL";

constexpr int PageReadTimeout = 10000;
// The component waits for a dead host as long as the OS lets it; we don't freeze that long.
constexpr int PageConnectTimeout = 10000;

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), dialogs_(std::make_unique<UserDialogs>()) {
    exeDir_ = QDir::toNativeSeparators(QCoreApplication::applicationDirPath())
                  .toLocal8Bit()
                  .toStdString() +
              PathSeparator;
    CreateControls();
    setWindowIcon(QIcon(QStringLiteral(":/mossgrab/icon.png")));
    bsbsnsknfrm1 = new TSkinnedFrame(this, frameLayout_);

    idhtp1 = std::make_unique<HttpClient>();
    idhtp1->ReadTimeout = PageReadTimeout;
    idhtp1->ConnectTimeout = PageConnectTimeout;
    idhtp1->HandleRedirects = true;
    idhtp1->AllowCookies = true;
    idhtp1->Request.UserAgent = ClassicUserAgent;
    idhtp1->Request.Accept = "text/html, */*";
    idhtp1->Request.ContentType = "text/html";
    idhtp1->Request.ContentLength = -1;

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
    Label1->setPalette(linkPalette);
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

    img1 = new QLabel(pnl3);
    img1->setObjectName(QStringLiteral("img1"));
    img1->setGeometry(4, 0, 308, 153);
    img1->setScaledContents(true);
    img1->setPixmap(QPixmap(QStringLiteral(":/mossgrab/logo.png")));
    img1->setToolTip(QStringLiteral("Drag the YouTube URL here."));

    setTabOrder(wb1, pnl1);
    setTabOrder(Button1, edt1);

    resize(826, 592);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (!placed_) {
        // Centred on the desktop the first time it appears.
        placed_ = true;
        if (QScreen* desktop = screen())
            move(desktop->availableGeometry().center() - rect().center());
    }
    FormShow();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edt1 && event->type() == QEvent::MouseButtonRelease) {
        edt1Click();
    } else if (watched == edt1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            edt1KeyDown(13);
    } else if (watched == Label1 && event->type() == QEvent::MouseButtonRelease) {
        Label1Click();
    }
    return QWidget::eventFilter(watched, event);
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

std::string TForm1::VideosFolder() const {
    return exeDir_ + VideosFolderName;
}

void TForm1::BackToIdle() {
    pnl1->hide();
    btn1->setEnabled(true);
    StopPressed = false;
    Downloading = false;
}

void TForm1::StartDownload() {
    QCoreApplication::processEvents();

    try {
        if (!std::filesystem::is_directory(VideosFolder()))
            std::filesystem::create_directory(VideosFolder());
    } catch (const std::exception&) {
        // The worker then cannot create its file and reports the failure.
    }

    if (DroppedUrl.find("http") == std::string::npos)
        Dialogs().ShowMessage(TextNoUrl);

    Downloading = true;
    g1->SetProgress(0);
    btn1->setEnabled(false);

    bool fetched = false;
    try {
        TFileStream page(PageFile);
        try {
            idhtp1->Get(DroppedUrl, page);
            page.Close();
            fetched = true;
        } catch (const std::exception&) {
            // The page file is closed as it goes out of scope.
        }
    } catch (const std::exception&) {
        // No page file in the current folder: nothing can be fetched.
    }
    if (!fetched) {
        Dialogs().ShowMessage(TextDownloadError);
        StopPressed = false;
        Downloading = false;
        btn1->setEnabled(true);
        return;
    }
    btn1->setEnabled(true);

    std::string pageText;
    try {
        pageText = ReadJoinedPageFile(PageFile);
    } catch (const std::exception&) {
        // An unreadable page has no player arguments either.
    }
    const PlayerArguments args = ScanWatchPage(pageText);
    // The id names the file, so an id that is no plain file name is as bad as no arguments.
    if (args.Block.empty() || !IsSafeVideoId(args.VideoId)) {
        Dialogs().ShowMessage(TextBadPage);
        BackToIdle();
        return;
    }

    auto* worker = new TGetPage(transferReadTimeout_);
    Worker = worker;
    worker->URL = FormDownloadAddress(args);
    SavePath = VideosFolder() + PathSeparator + VideoFileName(args.VideoId);
    worker->SaveFile = SavePath;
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
        Dialogs().ShellOpen(VideosFolder() + PathSeparator);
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
    if (key == 13)
        btn1Click();
}

void TForm1::Label1Click() {
    Dialogs().ShellOpen(std::string("http://") + PublisherDomain + "/");
}
