/*
 * Builds the real TForm1 for each test, drives it with QTest's simulated clicks and keys, and
 * checks the widgets, the address the browser was last sent to and the dialog log. The shared
 * fixture puts a loopback service behind a proxy, then creates the form with recording dialogs, so
 * outside effects end up in objects the tests can read. Three tables (control positions, searches,
 * mouse gestures) run one test body over many rows, and single tests cover start-up, focus order
 * and showing. DroppedUrl, StopPressed and Downloading are globals that outlive a form, so the
 * fixture and the tests that change them have to set them deliberately.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "gauge.h"
#include "sharedstate.h"
#include "support/recordingdialogs.h"
#include "support/testing.h"
#include "support/videoservice.h"
#include "unit1.h"
#include "webbrowser.h"

// This suite loads a page in the browser engine, whose own code frees some objects with a
// mismatched size; that check is left to our other suites. ASAN_OPTIONS adds to this.
extern "C" const char* __asan_default_options() {
    // The sanitizer runtime finds this function by its exact C name while it starts up, before
    // main runs, so neither the name nor the C linkage may change.
    return "new_delete_type_mismatch=0";
}

namespace {

const QString SearchPage = QStringLiteral("http://www.mossgrab.example/youtubese.html?q=");

// The window as it comes up. The browser is pointed at a loopback proxy, so whatever it
// loads never leaves the machine.
class WindowTest : public ::testing::Test {
  protected:
    // The proxy takes its address from the service, so service_ has to be declared, and therefore
    // constructed, before proxy_.
    WindowTest() : proxy_(service_.BaseUrl()) {
        // The three globals get the opposite of their idle values before the form exists.
        // StartsIdleWithTheDesignedLook can then show that creating the form resets them, rather
        // than finding them idle by luck.
        DroppedUrl = "left over";
        StopPressed = true;
        Downloading = true;
        form_ = std::make_unique<TForm1>();
        // The dialogs write into log_, which the tests read back later through log_.opened.
        form_->SetDialogs(std::make_unique<RecordingDialogs>(log_));
    }

    VideoService service_;
    ScopedProxy proxy_;
    DialogLog log_;
    // Declared last, so it is destroyed first: the form and its browser are gone before the log,
    // the proxy and the service they use.
    std::unique_ptr<TForm1> form_;
};

// One designed control. The geometry is x, y, width and height relative to the named parent, not
// to the window; a null text means the text is not checked.
struct ControlCase {
    const char* name;
    const char* parent;
    QRect geometry;
    QString text;
    // GoogleTest calls this to describe the row in its output; without it the row would be printed
    // as raw bytes.
    friend void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }
};

class LayoutTable : public WindowTest, public ::testing::WithParamInterface<ControlCase> {};

// Reads the caption or content of whichever text widget it is given. The QAbstractButton cast
// covers push buttons and tool buttons alike; any other widget gives a null string.
QString TextOf(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    return {};
}

TEST_P(LayoutTable, ControlSitsWhereDesigned) {
    const auto& c = GetParam();
    auto* control = form_->findChild<QWidget*>(QLatin1String(c.name));
    // Stops the test here if the name is unknown, because the next lines dereference the pointer.
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget()->objectName(), QLatin1String(c.parent));
    // Comparing with a std::string compares the characters, not the two pointers. The picture is
    // excluded so that it is held to its exact rectangle like the other controls.
    if (qobject_cast<QLabel*>(control) && c.name != std::string("img1")) {
        // Labels grow to their text when the font needs it, never shrink.
        EXPECT_EQ(control->pos(), c.geometry.topLeft());
        EXPECT_EQ(control->height(), c.geometry.height());
        // Label1, for example, is designed 172 wide: 180 would pass and 171 would fail.
        EXPECT_GE(control->width(), c.geometry.width());
    } else {
        EXPECT_EQ(control->geometry(), c.geometry);
    }
    if (!c.text.isNull()) {
        EXPECT_EQ(TextOf(control), c.text);
    }
}

// Positions add up through the parents: g1 at x 81 in pnl1, itself at x 320 in pnl2, starts at x
// 401 of pnl2. The closing lambda makes the control name part of the test name, so names must be
// unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutTable,
    ::testing::Values(
        ControlCase{"lbl1", "pnl2", {341, 93, 3, 13}, QStringLiteral("")},
        ControlCase{"btn1", "pnl2", {549, 41, 141, 31}, QStringLiteral("Mossgrab")},
        ControlCase{"lbl4",
                    "pnl2",
                    {319, 78, 439, 39},
                    QStringLiteral(
                        "Type keywords above and click \"Mossgrab\" button.\n\nDrag YouTube "
                        "link to the left image.(For example:www.youtube.com/watch?v=s4mpleV1deo")},
        ControlCase{"Label1",
                    "pnl2",
                    {320, 128, 172, 13},
                    QStringLiteral("Click here to enjoy more video mossgrab.")},
        ControlCase{"pnl1", "pnl2", {320, 16, 369, 25}, {}},
        ControlCase{"g1", "pnl1", {81, 0, 216, 25}, {}},
        ControlCase{"lbl2", "pnl1", {0, 0, 74, 25}, QStringLiteral("Downloading... ")},
        ControlCase{"Button1", "pnl1", {296, 0, 73, 25}, QStringLiteral("Stop")},
        ControlCase{"edt1", "pnl2", {315, 47, 225, 21}, QStringLiteral("Type Keywords Here")},
        ControlCase{"pnl3", "pnl2", {7, 7, 308, 153}, {}},
        ControlCase{"img1", "pnl3", {4, 0, 308, 153}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, StartsIdleWithTheDesignedLook) {
    // The form is not shown here, so its layouts have not run yet. The outer one is activated
    // first to give the client area its size, then the inner one to place the children within that
    // size.
    form_->layout()->activate();
    form_->ClientArea()->layout()->activate();
    EXPECT_EQ(form_->ClientArea()->size(), QSize(826, 592));
    EXPECT_EQ(form_->pnl2->height(), 161);
    // The browser fills what the top panel leaves: 592 - 161 = 431 pixels high, at full width.
    EXPECT_EQ(form_->wb1->geometry(), QRect(0, 161, 826, 431));
    // isHidden() tells that the panel itself was hidden; isVisible() would be false for every
    // child of a form not yet shown.
    EXPECT_TRUE(form_->pnl1->isHidden());
    EXPECT_EQ(form_->g1->Progress(), 50) << "the gauge shows its design value until a transfer";
    EXPECT_TRUE(DroppedUrl.empty());
    EXPECT_FALSE(StopPressed);
    EXPECT_FALSE(Downloading);
    EXPECT_EQ(form_->windowTitle(),
              QStringLiteral("Mossgrab - The Easiest YouTube Downloader from mossgrab.example"));
    EXPECT_EQ(form_->Label1->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(form_->Label1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form_->img1->toolTip(), QStringLiteral("Drag the YouTube URL here."));
    // pixelSize() gives -1 for a font sized in points, so this also pins that the size is set in
    // pixels.
    EXPECT_EQ(form_->font().pixelSize(), 10);
    EXPECT_TRUE(form_->pnl3->acceptDrops()) << "the drop target is registered";
}

TEST_F(WindowTest, GaugeHoldsItsValueInRange) {
    // Only the first element spells out std::pair; the list's type is deduced from it and the
    // other pairs follow. Values below 0 show as 0 and those above 100 as 100.
    for (auto [set, shown] : {std::pair{-5, 0}, {0, 0}, {42, 42}, {100, 100}, {250, 100}}) {
        form_->g1->SetProgress(set);
        EXPECT_EQ(form_->g1->Progress(), shown) << set;
    }
}

enum class Trigger { Button, Return, KeypadEnter };

// One search: an optional click, optional typing, then the trigger. The click matters because it
// clears the hint, so without it the hint is still in the box.
struct SearchCase {
    const char* name;
    bool clickFirst;
    QString typed;  // typed after the optional click
    Trigger trigger;
    bool buttonEnabled;
    QString expected;  // null: no navigation
    friend void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }
};

class SearchTable : public WindowTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchTable, NavigatesToTheSearchPage) {
    const auto& c = GetParam();
    if (c.clickFirst)
        QTest::mouseClick(form_->edt1, Qt::LeftButton);
    if (!c.typed.isEmpty())
        QTest::keyClicks(form_->edt1, c.typed);
    // Set after the typing and just before the trigger, so the row's value is the one in force
    // when the search starts.
    form_->btn1->setEnabled(c.buttonEnabled);
    switch (c.trigger) {
        case Trigger::Button:
            // Calls the handler directly, so this path does not depend on the button's enabled
            // state.
            form_->Attempt->btn1Click();  // what a click on the (enabled) button runs
            break;
        case Trigger::Return:
            QTest::keyClick(form_->edt1, Qt::Key_Return);
            break;
        case Trigger::KeypadEnter:
            QTest::keyClick(form_->edt1, Qt::Key_Enter, Qt::KeypadModifier);
            break;
    }
    // Read without waiting, so the address must be recorded before the trigger returns. A null
    // QString equals an empty one, which is how the rows without navigation match.
    EXPECT_EQ(form_->wb1->LastNavigated(), c.expected);
}

// The box's text is appended as it stands: " cats & dogs " keeps its outer spaces and its
// ampersand in the expected address. The hint row skips the click, so the hint itself becomes the
// search.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchTable,
    ::testing::Values(
        SearchCase{"ButtonAfterTyping", true, QStringLiteral("cats"), Trigger::Button, true,
                   SearchPage + "cats"},
        SearchCase{"ReturnSearchesLikeTheButton", true, QStringLiteral("cats"), Trigger::Return,
                   true, SearchPage + "cats"},
        SearchCase{"KeypadEnterToo", true, QStringLiteral("cats"), Trigger::KeypadEnter, true,
                   SearchPage + "cats"},
        SearchCase{"EnterWhileButtonDisabled", true, QStringLiteral("cats"), Trigger::Return, false,
                   SearchPage + "cats"},
        SearchCase{"HintSearchedWhenNeverClicked",
                   false,
                   {},
                   Trigger::Button,
                   true,
                   SearchPage + "Type Keywords Here"},
        SearchCase{"EmptyBoxDoesNothing", true, {}, Trigger::Button, true, QString()},
        SearchCase{"EmptyBoxEnterDoesNothing", true, {}, Trigger::Return, true, QString()},
        SearchCase{"SpacesAndAmpersandUnescaped", true, QStringLiteral(" cats & dogs "),
                   Trigger::Return, true, SearchPage + " cats & dogs "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, ClickClearsOnlyTheHint) {
    QTest::mouseClick(form_->edt1, Qt::LeftButton);
    EXPECT_EQ(form_->edt1->text(), QString());
    QTest::keyClicks(form_->edt1, QStringLiteral("my words"));
    QTest::mouseClick(form_->edt1, Qt::LeftButton);
    // The second click finds typed words instead of the hint and must leave them alone.
    EXPECT_EQ(form_->edt1->text(), QStringLiteral("my words"));
    // Enter reaches the box as well: the typed text stays.
    QTest::keyClick(form_->edt1, Qt::Key_Return);
    EXPECT_EQ(form_->edt1->text(), QStringLiteral("my words"));
}

TEST_F(WindowTest, LinkLabelOpensTheHomePage) {
    QTest::mouseClick(form_->Label1, Qt::LeftButton);
    // Comparing the whole vector also fails if the page is opened twice.
    EXPECT_EQ(log_.opened, std::vector<std::string>{"http://mossgrab.example/"});
}

struct GestureCase {
    const char* name;
    friend void PrintTo(const GestureCase& c, std::ostream* os) { *os << c.name; }
    // Takes the widget as an argument so that the same gesture can be played on the label and then
    // on the keyword box.
    std::function<void(QWidget*)> gesture;
    bool clicks;
};

class ClickGestures : public WindowTest, public ::testing::WithParamInterface<GestureCase> {};

// Only the left button pressed and released inside the control is a click, for the keyword
// box and the link label alike, and one click opens the home page once.
TEST_P(ClickGestures, ClickOnlyWhenPressedAndReleasedInside) {
    GetParam().gesture(form_->Label1);
    EXPECT_EQ(log_.opened.size(), GetParam().clicks ? 1u : 0u);
    GetParam().gesture(form_->edt1);
    // The box starts with its hint, so it is empty afterwards exactly when the gesture counted as
    // a click.
    EXPECT_EQ(form_->edt1->text().isEmpty(), GetParam().clicks);
}

// Widget coordinates start at the control's top left corner, so a negative point lies outside
// whatever the control's size.
const QPoint Outside(-20, -20);

INSTANTIATE_TEST_SUITE_P(
    Cases, ClickGestures,
    ::testing::Values(GestureCase{"LeftPressAndRelease",
                                  [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }, true},
                      GestureCase{"RightButton",
                                  [](QWidget* w) { QTest::mouseClick(w, Qt::RightButton); }, false},
                      GestureCase{"MiddleButton",
                                  [](QWidget* w) { QTest::mouseClick(w, Qt::MiddleButton); },
                                  false},
                      GestureCase{"ReleaseWithoutPress",
                                  [](QWidget* w) { QTest::mouseRelease(w, Qt::LeftButton); },
                                  false},
                      GestureCase{"ReleasedOutside",
                                  [](QWidget* w) {
                                      // With no position given, QTest presses at the widget's
                                      // centre, so this gesture starts inside and only its release
                                      // falls outside.
                                      QTest::mousePress(w, Qt::LeftButton);
                                      QTest::mouseRelease(w, Qt::LeftButton, {}, Outside);
                                  },
                                  false},
                      GestureCase{"RightPressThenLeftRelease",
                                  [](QWidget* w) {
                                      // The left release has no left press before it; a handler
                                      // that looked at the release alone would wrongly count it.
                                      QTest::mousePress(w, Qt::RightButton);
                                      QTest::mouseRelease(w, Qt::LeftButton);
                                  },
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, TabWalksKeywordsSearchPictureStopThenTheBrowser) {
    form_->show();
    // The panel starts hidden, and Tab skips hidden widgets, so Button1 would otherwise be missing
    // from the walk.
    form_->pnl1->show();
    form_->activateWindow();
    // focusWidget() is null while no window of the application is active, so the walk cannot begin
    // earlier.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    form_->edt1->setFocus();
    std::vector<QString> visited;
    // Each round notes the focused widget before pressing Tab, so after the fourth round the focus
    // has already moved on from Button1.
    for (int i = 0; i < 4; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        visited.push_back(focused->objectName());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(visited, (std::vector<QString>{QStringLiteral("edt1"), QStringLiteral("btn1"),
                                             QStringLiteral("img1"), QStringLiteral("Button1")}));
    // The browser engine may give the focus to a widget inside wb1, so a descendant counts as well
    // as wb1 itself.
    EXPECT_TRUE(form_->wb1->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == form_->wb1);

    // Without the progress panel, the picture hands on to the browser.
    form_->pnl1->hide();
    form_->img1->setFocus();
    QTest::keyClick(form_->img1, Qt::Key_Tab);
    EXPECT_TRUE(form_->wb1->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == form_->wb1);
    form_->img1->setFocus();
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so both are sent.
    QTest::keyClick(form_->img1, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form_->btn1);
}

TEST_F(WindowTest, EnterOnAFocusedButtonPressesIt) {
    form_->edt1->setText(QStringLiteral("moss"));
    QTest::keyClick(form_->btn1, Qt::Key_Return);
    // The press may take effect after keyClick has returned, so the result is polled for up to two
    // seconds.
    EXPECT_TRUE(WaitUntil([this] { return form_->wb1->LastNavigated() == SearchPage + "moss"; },
                          std::chrono::seconds(2)));
    // Cleared first, so that a true value can only come from the key press on Button1.
    StopPressed = false;
    QTest::keyClick(form_->Button1, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(WaitUntil([] { return StopPressed.load(); }, std::chrono::seconds(2)));
    // The flag is global and would otherwise stay set after this form is gone.
    StopPressed = false;
}

TEST_F(WindowTest, LinkSitsOnTheButtonFaceColour) {
    // A label paints its Window colour only when it fills its own background, so the colour check
    // below means little without this.
    EXPECT_TRUE(form_->Label1->autoFillBackground());
    EXPECT_EQ(form_->Label1->palette().color(QPalette::Window),
              form_->palette().color(QPalette::Button));
}

TEST_F(WindowTest, FirstShowCentresOnTheWholeDesktop) {
    // The suite runs on two screens side by side (tests/support/twoscreens.json).
    const QRect desktop = form_->screen()->virtualGeometry();
    // With a single screen the two rectangles can coincide, and centring on one screen would look
    // the same as centring on the desktop.
    ASSERT_NE(desktop, form_->screen()->availableGeometry()) << "one screen only";
    form_->show();
    // geometry() leaves out the window frame, so the area inside the frame is what must be
    // centred.
    EXPECT_EQ(form_->geometry().center(), desktop.center());
}

TEST_F(WindowTest, ShowingTheWindowOpensTheStartPageThroughTheProxy) {
    form_->show();
    EXPECT_EQ(form_->wb1->LastNavigated(),
              QStringLiteral("http://www.mossgrab.example/blankyoutube.html"));
    // Set after the navigation was asked for, which does no harm: the wait below looks for the
    // request, not for the page's content.
    service_.SetPage("/blankyoutube.html", "<html><body>start</body></html>");
    EXPECT_TRUE(WaitUntil(
        [this] {
            // A client sends the full address as the request target only to a proxy; a server
            // contacted directly would see just "/blankyoutube.html". Matching the whole address
            // therefore proves the route.
            for (const auto& r : service_.Requests())
                if (r.target == "http://www.mossgrab.example/blankyoutube.html")
                    return true;
            return false;
        },
        std::chrono::seconds(30)));
}

}  // namespace
