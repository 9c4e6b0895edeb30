/*
 * Builds the main window's widget tree in one pass, parents before children: a layout holds the
 * client area, whose own layout stacks a fixed-height panel over the browser, and the panel's
 * children sit at absolute pixel positions. Input leaves here by two paths: button signals call
 * into Attempt, while event filters and the picture's callback lead back to the window's own
 * methods. The signal lambdas read Attempt when they run, so it may be created after the controls
 * but must exist before the first click.
 */
#include "unit1.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "droppicture.h"
#include "gauge.h"
#include "webbrowser.h"

// The window's controls as the designer placed them: names, places, sizes, texts, colours.

void TForm1::CreateControls() {
    setWindowTitle(QStringLiteral("Mossgrab - The Easiest YouTube Downloader from ") +
                   QLatin1String(PublisherDomain));
    // Where the classic dialog font is missing, Arial's metric twin keeps the captions
    // inside the places the layout gives them.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    // Pixels rather than points: the positions below are fixed pixels too, so the text does not
    // outgrow them when the screen's DPI differs.
    font.setPixelSize(10);
    // Set before any child exists, because children inherit it and Label1's sizeHint below is
    // measured in it.
    setFont(font);

    frameLayout_ = new QVBoxLayout(this);
    frameLayout_->setContentsMargins(0, 0, 0, 0);
    frameLayout_->setSpacing(0);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    // Without this the white Window colour set below would not be painted, as a child widget does
    // not fill its own background by default.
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
    // The stretch of 1 gives the browser all the height the fixed panel leaves: 592 - 161 = 431 px
    // at design size.
    clientLayout->addWidget(wb1, 1);

    lbl1 = new QLabel(pnl2);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setGeometry(341, 93, 3, 13);

    btn1 = new QToolButton(pnl2);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setGeometry(549, 41, 141, 31);
    btn1->setText(QStringLiteral("Mossgrab"));
    connect(btn1, &QToolButton::clicked, this, [this] { Attempt->btn1Click(); });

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
    // A QLabel has no clicked signal, so its clicks have to be picked out of the mouse events in
    // eventFilter.
    Label1->installEventFilter(this);

    // TDownloadAttempt's constructor hides this panel through ShowProgressPanel, so the controls
    // have to be made before the attempt.
    pnl1 = new QFrame(pnl2);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->setGeometry(320, 16, 369, 25);
    pnl1->setFrameShape(QFrame::NoFrame);

    g1 = new TGauge(pnl1);
    g1->setObjectName(QStringLiteral("g1"));
    g1->setGeometry(81, 0, 216, 25);
    // Only a starting value: StartDownload sets the gauge to 0 before it shows the panel.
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
    // Ends flush with the panel (296 + 73 = 369) and overlaps the gauge's last column (81 + 216 =
    // 297); being created later, the button is drawn on top there.
    Button1->setGeometry(296, 0, 73, 25);
    Button1->setText(QStringLiteral("Stop"));
    connect(Button1, &QPushButton::clicked, this, [this] { Attempt->Button1Click(); });

    edt1 = new QLineEdit(pnl2);
    edt1->setObjectName(QStringLiteral("edt1"));
    edt1->setGeometry(315, 47, 225, 21);
    // edt1Click clears the box only while its text equals KeywordHint exactly, so both must use
    // the same constant.
    edt1->setText(QLatin1String(KeywordHint));
    edt1->installEventFilter(this);

    pnl3 = new QFrame(pnl2);
    pnl3->setObjectName(QStringLiteral("pnl3"));
    // The right edge, 7 + 308 = 315, is where edt1 begins; widening one means moving the other.
    pnl3->setGeometry(7, 7, 308, 153);
    pnl3->setFrameShape(QFrame::NoFrame);

    img1 = new DropPicture(pnl3, [this] { PasteLink(); });
    img1->setObjectName(QStringLiteral("img1"));
    img1->setGeometry(4, 0, 308, 153);
    img1->setScaledContents(true);
    img1->setPixmap(QPixmap(QStringLiteral(":/mossgrab/logo.png")));
    img1->setToolTip(QStringLiteral("Drag the YouTube URL here."));
    // Copied from the tooltip, so it must come after setToolTip.
    img1->setAccessibleName(img1->toolTip());
    edt1->setAccessibleName(QStringLiteral("Keywords"));

    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(btn1), static_cast<QAbstractButton*>(Button1)})
        button->installEventFilter(this);

    resize(826, 592);
}
