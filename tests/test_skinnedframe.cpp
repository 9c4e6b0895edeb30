/*
 * Puts a TSkinnedFrame around a real top-level widget and checks its geometry, states, system
 * menu, resize borders, caption text and behaviour with a bad skin. Each test builds its own
 * FramedWindow, acts on it through the frame's methods, its buttons, its menu actions or events
 * sent by hand, and lets Settle deliver the outcome before reading it. The parametrised suites
 * keep the action and the expected result in a table, with one test body per suite. Buttons,
 * actions and border strips are found by object name, so those names are part of what the tests
 * rely on.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "skinnedframe.h"

namespace {

// The size the client area must keep through framing, rolling and maximising and back; the
// expected window sizes are worked out from it.
constexpr QSize ClientSize(826, 592);
const QPoint StartPosition(24, 16);

// Delivers what is waiting in the event queue. Handling an event can post another, such as a
// layout request after a resize, hence several rounds. It waits for no time to pass, so it can't
// stand in for a wait on a slow window system.
void Settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The main window's shape: an outer layout, margins 0, holding the client area at design size.
struct FramedWindow {
    // The order matters: the client area is in the layout before the frame gets hold of it, and
    // the window is moved before it is shown, so that it first appears at the start position.
    explicit FramedWindow(
        const QString& skinPath = QString::fromLatin1(TSkinnedFrame::DefaultSkinPath))
        : window(std::make_unique<QWidget>()) {
        window->setWindowTitle(QStringLiteral("Mossgrab - frame under test"));
        // Given the window as parent, the layout installs itself as the window's layout and is
        // deleted with it; the client area is the window's child too.
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        client = new QWidget(window.get());
        client->resize(ClientSize);
        layout->addWidget(client);
        // The window starts at the bare client size. Room for the border and caption has to be
        // added by the frame, which the first test checks.
        window->resize(ClientSize);
        frame = new TSkinnedFrame(window.get(), layout, skinPath);
        window->move(StartPosition);
        window->show();
        Settle();
    }

    // Searches the whole tree below the window, which is needed because the buttons sit inside the
    // caption bar. It gives null when no child has both that name and that type.
    template <class Widget>
    Widget* Find(const char* name) const {
        return window->findChild<Widget*>(QLatin1String(name));
    }
    QAbstractButton* Button(const char* name) const { return Find<QAbstractButton>(name); }
    QAction* MenuItem(const char* name) const { return Find<QAction>(name); }
    // Border and caption sizes are read from the skin in use, so the geometry checks follow a
    // change of skin.ini without being edited.
    int Border() const { return frame->Skin().BorderWidth; }
    int Caption() const { return frame->Skin().CaptionHeight; }

    // Owns the widget tree. The client pointer below is only a way in and is valid as long as this
    // window lives.
    std::unique_ptr<QWidget> window;
    QWidget* client = nullptr;
    TSkinnedFrame* frame = nullptr;
};

// Sends the double-click event alone, without the presses and releases that a real mouse gives
// around it. It goes straight to the target, whatever child widget may lie at its centre.
void DoubleClick(QWidget* target) {
    const QPoint local = target->rect().center();
    QMouseEvent press(QEvent::MouseButtonDblClick, local, target->mapToGlobal(local),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// Whether any pixel of the widget's rendering inside `area` has exactly this colour.
bool Paints(QWidget* widget, const QRect& area, const QColor& color) {
    // grab() renders the widget off screen, so other windows covering it don't matter. The area is
    // in pixels of that image, which equal the widget's coordinates at a device pixel ratio of 1,
    // and it must lie inside the widget.
    const QImage image = widget->grab().toImage();
    // QRect's bottom and right are the last row and column inside it, hence <=. An empty area is
    // not scanned at all and gives false.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // rgb() leaves out the alpha value. The match is exact, so the smoothed edge of a
            // letter doesn't count; at least one pixel must have the full colour.
            if (image.pixelColor(x, y).rgb() == color.rgb())
                return true;
        }
    }
    return false;
}

// --- The frame around the client area ---------------------------------------------------------

TEST(SkinnedFrame, WrapsTheClientAreaWithoutResizingIt) {
    FramedWindow framed;
    const int border = framed.Border();
    const QWidget* caption = framed.frame->CaptionBar();

    EXPECT_TRUE(framed.frame->Skin().Loaded) << "skin.ini should come from the resources";
    EXPECT_TRUE(framed.window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(framed.client->size(), ClientSize);
    // The border counts on both sides, the caption once. With a border of 4 and a caption of 28,
    // the client's 826 by 592 makes a window of 834 by 628.
    EXPECT_EQ(framed.window->size(), ClientSize + QSize(2 * border, framed.Caption() + 2 * border));
    // A minimum height on the window would keep a roll-up from shrinking it to the caption.
    EXPECT_EQ(framed.window->minimumSize(), QSize(0, 0));

    auto* layout = static_cast<QVBoxLayout*>(framed.window->layout());
    // Caption and client area are the only items: the border strips are not in the layout but lie
    // in the margins it leaves free. The test stops here on another count, as the next line uses
    // the first item unchecked.
    ASSERT_EQ(layout->count(), 2);
    EXPECT_EQ(layout->itemAt(0)->widget(), caption);
    EXPECT_EQ(layout->contentsMargins(), QMargins(border, border, border, border));
    EXPECT_EQ(caption->geometry(), QRect(border, border, ClientSize.width(), framed.Caption()));
    EXPECT_EQ(framed.client->geometry().topLeft(), QPoint(border, border + framed.Caption()));

    // Left to right: the system-menu button, then minimise, maximise, roll-up and close.
    std::vector<int> lefts;
    for (const char* name :
         {"systemMenuButton", "minimizeButton", "maximizeButton", "rollUpButton", "closeButton"}) {
        const QAbstractButton* button = framed.Button(name);
        ASSERT_NE(button, nullptr) << name;
        // All five buttons having the same parent is also what makes their left edges comparable
        // below.
        EXPECT_EQ(button->parentWidget(), caption) << name;
        EXPECT_TRUE(button->isVisible()) << name;
        lefts.push_back(button->geometry().left());
    }
    EXPECT_TRUE(std::is_sorted(lefts.begin(), lefts.end()));
}

// --- Changes of state and the way back --------------------------------------------------------

struct RoundTrip {
    // A change of state and its reverse. The checks run between the two, after the events of the
    // first have been delivered.
    const char* name;
    std::function<void(FramedWindow&)> there;
    std::function<void(FramedWindow&)> checkThere;
    std::function<void(FramedWindow&)> back;
};

// Found by googletest through the argument's namespace, so a failure shows the case's name rather
// than the bytes of the struct.
void PrintTo(const RoundTrip& trip, std::ostream* out) {
    *out << trip.name;
}

void ExpectRolledUp(FramedWindow& framed) {
    EXPECT_TRUE(framed.frame->IsRolledUp());
    // Only the caption and the two borders remain: 28 + 2 * 4 = 36 pixels in the built-in sizes.
    // The width stays that of the full window.
    EXPECT_EQ(framed.window->height(), framed.Caption() + 2 * framed.Border());
    EXPECT_EQ(framed.window->width(), ClientSize.width() + 2 * framed.Border());
    // Of the window's own widgets only the caption bar and the border strips are left.
    for (QWidget* child : framed.window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A child that is a window of its own, such as a popup menu, takes no room in this one and
        // is left out.
        if (child->isWindow())
            continue;
        // The strips are recognised by the end of their object name; a new frame widget named
        // otherwise would be expected to be hidden.
        const bool frameWidget = child == framed.frame->CaptionBar() ||
                                 child->objectName().endsWith(QLatin1String("Border"));
        // Compares in both directions: the client area must be hidden, and the caption bar and
        // strips must still be visible.
        EXPECT_EQ(child->isVisible(), frameWidget) << child->objectName().toStdString();
    }
    // The button names what the next click does, and the text for screen readers has to change
    // together with the tooltip.
    EXPECT_EQ(framed.Button("rollUpButton")->toolTip(), QStringLiteral("Roll down"));
    EXPECT_EQ(framed.Button("rollUpButton")->accessibleName(), QStringLiteral("Roll down"));
}

void ExpectMaximised(FramedWindow& framed) {
    EXPECT_TRUE(framed.window->isMaximized());
    // Together with the visible client area this matters most for the case that maximises a
    // rolled-up window: the roll-up must be undone, not just covered by the larger size.
    EXPECT_FALSE(framed.frame->IsRolledUp());
    EXPECT_TRUE(framed.client->isVisible());
    EXPECT_EQ(framed.Button("maximizeButton")->toolTip(), QStringLiteral("Restore"));
    EXPECT_EQ(framed.Button("maximizeButton")->accessibleName(), QStringLiteral("Restore"));
    // A maximised window can't be rolled up, so the button is switched off rather than left
    // without effect.
    EXPECT_FALSE(framed.Button("rollUpButton")->isEnabled());
}

class SkinnedFrameRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SkinnedFrameRoundTrip, ComesBackToTheSameGeometry) {
    FramedWindow framed;
    const QRect before = framed.window->geometry();
    // The comparisons below need a known start. Where the platform puts the window elsewhere, the
    // test stops here.
    ASSERT_EQ(before.topLeft(), StartPosition);

    GetParam().there(framed);
    Settle();
    GetParam().checkThere(framed);
    // Shows that the first step did something; otherwise a trip whose two steps both do nothing
    // would come back to the same geometry and pass.
    EXPECT_NE(framed.window->geometry(), before);

    GetParam().back(framed);
    Settle();
    EXPECT_EQ(framed.window->geometry(), before);
    EXPECT_FALSE(framed.window->isMaximized());
    EXPECT_FALSE(framed.frame->IsRolledUp());
    EXPECT_TRUE(framed.client->isVisible());
    EXPECT_EQ(framed.client->size(), ClientSize);
}

// The same changes are reached by different ways: the frame's methods, the caption buttons, a
// double click on the caption and the menu's actions. All of them must lead to the same states and
// back.
INSTANTIATE_TEST_SUITE_P(
    SkinnedFrame, SkinnedFrameRoundTrip,
    ::testing::Values(
        RoundTrip{"RollUpThenRollDown", [](FramedWindow& f) { f.frame->RollUp(); }, ExpectRolledUp,
                  [](FramedWindow& f) { f.frame->RollDown(); }},
        RoundTrip{"RollButtonTwice", [](FramedWindow& f) { f.Button("rollUpButton")->click(); },
                  ExpectRolledUp, [](FramedWindow& f) { f.Button("rollUpButton")->click(); }},
        RoundTrip{"MaximiseThenRestore", [](FramedWindow& f) { f.frame->Maximize(); },
                  ExpectMaximised, [](FramedWindow& f) { f.frame->Restore(); }},
        RoundTrip{"MaximiseButtonTwice",
                  [](FramedWindow& f) { f.Button("maximizeButton")->click(); }, ExpectMaximised,
                  [](FramedWindow& f) { f.Button("maximizeButton")->click(); }},
        RoundTrip{"CaptionDoubleClickTwice",
                  [](FramedWindow& f) { DoubleClick(f.frame->CaptionBar()); }, ExpectMaximised,
                  [](FramedWindow& f) { DoubleClick(f.frame->CaptionBar()); }},
        RoundTrip{"SystemMenuMaximiseThenRestore",
                  [](FramedWindow& f) { f.MenuItem("maximizeAction")->trigger(); }, ExpectMaximised,
                  [](FramedWindow& f) { f.MenuItem("restoreAction")->trigger(); }},
        RoundTrip{"MaximiseWhileRolledUpUnrollsFirst",
                  [](FramedWindow& f) {
                      f.frame->RollUp();
                      // Lets the roll-up take effect first, so that Maximize meets a window that
                      // is really rolled up and not one with both changes pending.
                      Settle();
                      // The Restore that follows must bring back the full geometry from before the
                      // roll-up, not the height of the caption alone.
                      f.frame->Maximize();
                  },
                  ExpectMaximised, [](FramedWindow& f) { f.frame->Restore(); }}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

// --- The system menu --------------------------------------------------------------------------

struct MenuCase {
    // A state of the frame and, in menu order, which of the six items may be chosen in it.
    const char* name;
    std::function<void(TSkinnedFrame&)> enterState;
    // Restore, Move, Size, Minimise, Maximise, Close.
    std::vector<bool> enabled;
};

void PrintTo(const MenuCase& menuCase, std::ostream* out) {
    *out << menuCase.name;
}

class SkinnedFrameSystemMenu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(SkinnedFrameSystemMenu, OffersTheDefaultItemsAsTheStateAllows) {
    FramedWindow framed;
    GetParam().enterState(*framed.frame);
    Settle();

    QMenu* menu = framed.frame->SystemMenu();
    ASSERT_NE(menu, nullptr);
    // popup() returns at once; exec() would run a loop of its own and hold the test until somebody
    // closed the menu.
    menu->popup(framed.window->mapToGlobal(QPoint(0, 0)));
    Settle();
    EXPECT_TRUE(menu->isVisible());

    std::vector<std::string> texts;
    std::vector<bool> enabled;
    for (QAction* action : menu->actions()) {
        // Separators are actions too. Leaving them out keeps the two lists at one entry per item,
        // matching the order of the table.
        if (action->isSeparator())
            continue;
        // "Mi&nimise" reads "Minimise"; a shortcut is the action's own, never in its text.
        texts.push_back(action->text().remove(QLatin1Char('&')).toStdString());
        enabled.push_back(action->isEnabled());
    }
    menu->hide();
    // Compares the whole list, so an item added, removed or moved fails here, before the flags are
    // read against the wrong item.
    EXPECT_EQ(texts, (std::vector<std::string>{"Restore", "Move", "Size", "Minimise", "Maximise",
                                               "Close"}));
    EXPECT_EQ(enabled, GetParam().enabled);
}

// Restore is open in all states but the normal one. Rolled up, the window can still be moved but
// not sized from the menu; maximised or minimised it can be neither moved nor sized.
INSTANTIATE_TEST_SUITE_P(SkinnedFrame, SkinnedFrameSystemMenu,
                         ::testing::Values(MenuCase{"Normal",
                                                    [](TSkinnedFrame&) {},
                                                    {false, true, true, true, true, true}},
                                           MenuCase{"Maximised",
                                                    [](TSkinnedFrame& f) { f.Maximize(); },
                                                    {true, false, false, true, false, true}},
                                           MenuCase{"Minimised",
                                                    [](TSkinnedFrame& f) { f.Minimize(); },
                                                    {true, false, false, false, true, true}},
                                           MenuCase{"RolledUp",
                                                    [](TSkinnedFrame& f) { f.RollUp(); },
                                                    {true, true, false, true, true, true}}),
                         [](const ::testing::TestParamInfo<MenuCase>& info) {
                             // googletest makes the test's name from this, so a case's name must
                             // be unique in its suite and consist of letters, digits and
                             // underscores.
                             return std::string(info.param.name);
                         });

// What a screen reader hears of each item: its action alone, and as its key binding the
// shortcut when it has one, else Alt with its mnemonic letter as written (Qt's accelerator text,
// which its AT-SPI bridge hands on as the key binding), the way Qt exposes any action with a
// shortcut.
TEST(SkinnedFrame, MenuItemsAreNamedByTheirActionsWithTheShortcutAsKeyBinding) {
    FramedWindow framed;
    QMenu* menu = framed.frame->SystemMenu();
    menu->popup(framed.window->mapToGlobal(QPoint(0, 0)));
    Settle();
    // Qt keeps and frees the interface itself; the test must not delete it.
    QAccessibleInterface* menuInterface = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(menuInterface, nullptr);
    std::vector<std::pair<std::string, std::string>> items;  // name, key binding
    for (int i = 0; i < menuInterface->childCount(); ++i) {
        QAccessibleInterface* item = menuInterface->child(i);
        // A child may be null, and separators have another role, so only real menu items are
        // collected.
        if (item && item->role() == QAccessible::MenuItem)
            items.emplace_back(item->text(QAccessible::Name).toStdString(),
                               item->text(QAccessible::Accelerator).toStdString());
    }
    menu->hide();
    // Close alone shows a shortcut, Alt+F4, in place of its mnemonic. The letters keep the case
    // they have in the text: "Mi&nimise" gives a small n, "Restore" a capital R.
    EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{{"Restore", "Alt+R"},
                                                                       {"Move", "Alt+M"},
                                                                       {"Size", "Alt+S"},
                                                                       {"Minimise", "Alt+n"},
                                                                       {"Maximise", "Alt+x"},
                                                                       {"Close", "Alt+F4"}}));
}

// The Close item's shortcut works on the window itself, with the menu closed.
TEST(SkinnedFrame, AltF4ClosesTheWindow) {
    FramedWindow framed;
    framed.window->activateWindow();
    // A window shortcut fires only while its window is active, and activation can arrive late, so
    // this waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(framed.window.get()));
    // keyClick also offers the key to the shortcuts, which a key event sent directly to the
    // widget, as in the arrow-key tests, would bypass.
    QTest::keyClick(framed.window.get(), Qt::Key_F4, Qt::AltModifier);
    Settle();
    // Closing hides the window but doesn't delete it, so it can still be asked here.
    EXPECT_FALSE(framed.window->isVisible());
}

// The menu's Move and Size follow the arrow keys: 8 pixels a press, 1 with Ctrl.
struct KeyboardCase {
    // An action that starts the tracking, the keys pressed after it, and the change of position
    // and size that must remain at the end. Each list has to close with a key that ends the
    // tracking.
    const char* name;
    const char* menuItem;
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
    QPoint moved;
    QSize grown;
};

void PrintTo(const KeyboardCase& keyboardCase, std::ostream* out) {
    *out << keyboardCase.name;
}

class SkinnedFrameKeyboard : public ::testing::TestWithParam<KeyboardCase> {};

TEST_P(SkinnedFrameKeyboard, MovesAndSizesFromTheSystemMenu) {
    FramedWindow framed;
    const QRect before = framed.window->geometry();
    framed.MenuItem(GetParam().menuItem)->trigger();
    // Checked without a Settle before it: tracking has to be on by the time trigger() returns, or
    // the first key would be lost.
    EXPECT_TRUE(framed.frame->IsKeyboardTracking());

    for (const auto& [key, modifiers] : GetParam().keys) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        // The keys go to the window itself and not to the widget with the focus; during tracking
        // that is where they have to be understood.
        QApplication::sendEvent(framed.window.get(), &press);
        Settle();
    }
    // Return, Enter or Escape, the last key of the case, must have ended the tracking.
    EXPECT_FALSE(framed.frame->IsKeyboardTracking());
    EXPECT_EQ(framed.window->geometry(),
              QRect(before.topLeft() + GetParam().moved, before.size() + GetParam().grown));
}

// Right, Right, Down moves by 8 + 8 and 8, giving 16, 8. Escape takes back the steps made before
// it. In the sizing case Right adds 8 to the width, while Ctrl+Down adds 1 to the height and Up
// takes 8 off, leaving -7; the top left corner stays where it is.
INSTANTIATE_TEST_SUITE_P(SkinnedFrame, SkinnedFrameKeyboard,
                         ::testing::Values(KeyboardCase{"MoveRightRightDownEnter",
                                                        "moveAction",
                                                        {{Qt::Key_Right, Qt::NoModifier},
                                                         {Qt::Key_Right, Qt::NoModifier},
                                                         {Qt::Key_Down, Qt::NoModifier},
                                                         {Qt::Key_Return, Qt::NoModifier}},
                                                        QPoint(16, 8),
                                                        QSize(0, 0)},
                                           KeyboardCase{"MoveThenEscapePutsItBack",
                                                        "moveAction",
                                                        {{Qt::Key_Left, Qt::NoModifier},
                                                         {Qt::Key_Up, Qt::NoModifier},
                                                         {Qt::Key_Escape, Qt::NoModifier}},
                                                        QPoint(0, 0),
                                                        QSize(0, 0)},
                                           KeyboardCase{"SizeWithCtrlForFineSteps",
                                                        "sizeAction",
                                                        {{Qt::Key_Right, Qt::NoModifier},
                                                         {Qt::Key_Down, Qt::ControlModifier},
                                                         {Qt::Key_Up, Qt::NoModifier},
                                                         {Qt::Key_Enter, Qt::NoModifier}},
                                                        QPoint(0, 0),
                                                        QSize(8, -7)}),
                         [](const ::testing::TestParamInfo<KeyboardCase>& info) {
                             return std::string(info.param.name);
                         });

// --- Resizing from the borders ----------------------------------------------------------------

TEST(SkinnedFrame, BordersResizeFromEdgesAndCornersWithMatchingCursors) {
    FramedWindow framed;
    const int w = framed.window->width();
    const int h = framed.window->height();
    // How far a corner reaches along an edge. Positions 0 to grip - 1 count as the corner, and
    // grip itself is plain edge again; two of the points below sit on either side of that step.
    const int grip = framed.frame->Skin().CornerGrip;
    struct Point {
        const char* name;
        QPoint at;
        Qt::Edges edges;
        Qt::CursorShape cursor;
    };
    // Points in the window's coordinates with the edges a drag from there would move. Opposite
    // corners share a cursor: top left with bottom right, top right with bottom left.
    const Point points[] = {
        {"client area", QPoint(w / 2, h / 2), {}, Qt::ArrowCursor},
        {"caption", QPoint(w / 2, framed.Border() + 4), {}, Qt::ArrowCursor},
        {"outside", QPoint(-1, -1), {}, Qt::ArrowCursor},
        {"left", QPoint(1, h / 2), Qt::LeftEdge, Qt::SizeHorCursor},
        {"right", QPoint(w - 2, h / 2), Qt::RightEdge, Qt::SizeHorCursor},
        {"top", QPoint(w / 2, 0), Qt::TopEdge, Qt::SizeVerCursor},
        {"bottom", QPoint(w / 2, h - 1), Qt::BottomEdge, Qt::SizeVerCursor},
        {"top-left", QPoint(0, 0), Qt::TopEdge | Qt::LeftEdge, Qt::SizeFDiagCursor},
        {"top, inside the corner grip", QPoint(grip - 1, 1), Qt::TopEdge | Qt::LeftEdge,
         Qt::SizeFDiagCursor},
        {"top, past the corner grip", QPoint(grip, 1), Qt::TopEdge, Qt::SizeVerCursor},
        {"top-right", QPoint(w - 1, 2), Qt::TopEdge | Qt::RightEdge, Qt::SizeBDiagCursor},
        {"bottom-left", QPoint(2, h - 1), Qt::BottomEdge | Qt::LeftEdge, Qt::SizeBDiagCursor},
        {"bottom-right", QPoint(w - 1, h - 1), Qt::BottomEdge | Qt::RightEdge, Qt::SizeFDiagCursor},
    };
    for (const Point& point : points) {
        SCOPED_TRACE(point.name);
        EXPECT_EQ(framed.frame->ResizeEdgesAt(point.at), point.edges);
        EXPECT_EQ(TSkinnedFrame::CursorForEdges(point.edges), point.cursor);
        // The border strip under the point shows that cursor once the mouse passes over it.
        QWidget* strip = framed.window->childAt(point.at);
        // Null for the point outside the window, and the caption or client area for the inner
        // points: these have no strip whose cursor could be checked.
        if (!strip || !strip->objectName().endsWith(QLatin1String("Border")))
            continue;
        // The strip expects positions measured from its own corner, not from the window's.
        const QPoint local = strip->mapFrom(framed.window.get(), point.at);
        // A move with no button held, so it counts as passing over the strip and not as a drag.
        QMouseEvent move(QEvent::MouseMove, local, strip->mapToGlobal(local), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &move);
        EXPECT_EQ(strip->cursor().shape(), point.cursor);
    }

    // Rolled up only the width may change; maximised nothing may.
    framed.frame->RollUp();
    Settle();
    // At the same corner that gave top and left before, only the left edge is still offered,
    // because the height is fixed while the window is rolled up.
    EXPECT_EQ(framed.frame->ResizeEdgesAt(QPoint(0, 0)), Qt::LeftEdge);
    EXPECT_EQ(framed.frame->ResizeEdgesAt(QPoint(w / 2, 0)), Qt::Edges());
    framed.frame->Maximize();
    Settle();
    EXPECT_EQ(framed.frame->ResizeEdgesAt(QPoint(0, 0)), Qt::Edges());
    // The height is asked for again, since h is that of the window before it was rolled up and
    // maximised.
    EXPECT_EQ(framed.frame->ResizeEdgesAt(QPoint(1, framed.window->height() / 2)), Qt::Edges());
}

// --- The caption's text -----------------------------------------------------------------------

TEST(SkinnedFrame, CaptionTextIsArialBold14InButtonTextOrShadowColour) {
    FramedWindow framed;
    QWidget* caption = framed.frame->CaptionBar();

    // This is the font asked for. What the system really gives is looked at separately through
    // QFontInfo below, as the family may be replaced.
    const QFont font = caption->font();
    EXPECT_EQ(font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(font.pixelSize(), 14);
    EXPECT_TRUE(font.bold());
    // Debian has no Arial itself: fontconfig gives its metric twin, Liberation Sans.
    const QFontInfo used(font);
    EXPECT_TRUE(used.family() == QStringLiteral("Arial") ||
                used.family() == QStringLiteral("Liberation Sans"))
        << used.family().toStdString();
    EXPECT_EQ(used.pixelSize(), 14);
    EXPECT_TRUE(used.bold());

    const QPalette& palette = framed.window->palette();
    const QColor active = framed.frame->CaptionTextColor(true);
    const QColor inactive = framed.frame->CaptionTextColor(false);
    EXPECT_EQ(active, palette.color(QPalette::Active, QPalette::ButtonText));
    // Both colours come from the palette's Active group: an inactive window is shown by another
    // role, Dark, and not by the Inactive group.
    EXPECT_EQ(inactive, palette.color(QPalette::Active, QPalette::Dark));
    // The pixel checks below look for one colour and rule out the other, which works only if the
    // two differ.
    EXPECT_NE(active, inactive);

    // The title is painted right of the system-menu button, in the colour of the window's state.
    const int left = framed.Button("systemMenuButton")->geometry().right() + 1;
    // Ends where the minimise button begins. Leaving out the buttons at both sides keeps the
    // colours of their pictures from being taken for text.
    const QRect titleArea(left, 0, framed.Button("minimizeButton")->x() - left, caption->height());
    framed.window->activateWindow();
    Settle();
    // Not each platform grants the activation, so the test takes the state it got and expects the
    // colour that belongs to it.
    const bool activated = framed.window->isActiveWindow();
    EXPECT_EQ(framed.frame->IsWindowActive(), activated);
    EXPECT_TRUE(Paints(caption, titleArea, activated ? active : inactive));
    EXPECT_FALSE(Paints(caption, titleArea, activated ? inactive : active));

    // Another window taking the focus turns the caption to the inactive colour.
    QWidget other;
    // A separate top-level window, placed apart from the start position, whose only task is to
    // take the activation away.
    other.setGeometry(300, 300, 100, 100);
    other.show();
    other.activateWindow();
    Settle();
    // Skips just the part about losing the focus; the checks on the font and on the first colour
    // have already run.
    if (!other.isActiveWindow())
        GTEST_SKIP() << "this platform does not switch active windows";
    EXPECT_FALSE(framed.frame->IsWindowActive());
    EXPECT_TRUE(Paints(caption, titleArea, inactive));
    EXPECT_FALSE(Paints(caption, titleArea, active));
}

// --- A damaged or missing skin ----------------------------------------------------------------

TEST(SkinnedFrame, BrokenSkinsFallBackToUsableValues) {
    // The folder and the broken skin in it are removed when this goes out of scope, after the
    // loop's windows are gone.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString brokenPath = folder.filePath(QStringLiteral("skin.ini"));
    {
        // The inner block closes the file, so its text is written out before a frame reads it.
        QFile broken(brokenPath);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Text));
        // A border wider than allowed, a caption bitmap that is not there, no button order.
        broken.write(
            "[Border]\nWidth=99\nActiveOuter=not-a-colour\n"
            "[Caption]\nHeight=30\nActiveBitmap=missing.png\n"
            "[Buttons]\nBitmap=missing.png\n");
    }
    // The path of a skin and what must be left of it: whether it counts as loaded, and the border
    // and caption sizes in use.
    struct SkinCase {
        const char* name;
        QString path;
        bool loaded;
        int border;
        int caption;
    };
    // With no file at all the built-in 4 and 28 apply. In the broken one the border of 99 is cut
    // to the limit of 16, while the valid caption height of 30 is kept: one bad value doesn't
    // discard the others.
    const SkinCase cases[] = {
        {"missing", QStringLiteral(":/mossgrab/skin/no-such-skin.ini"), false, 4, 28},
        {"broken", brokenPath, true, 16, 30},
    };
    for (const SkinCase& skinCase : cases) {
        SCOPED_TRACE(skinCase.name);
        FramedWindow framed(skinCase.path);
        const TSkinData& skin = framed.frame->Skin();
        EXPECT_EQ(skin.Loaded, skinCase.loaded);
        EXPECT_EQ(skin.BorderWidth, skinCase.border);
        EXPECT_EQ(skin.CaptionHeight, skinCase.caption);
        // Holds for both cases: a colour that can't be read and a missing file both leave the
        // built-in one.
        EXPECT_EQ(skin.ActiveBorder.Outer, TSkinLook().ActiveBorder.Outer);
        // The named picture doesn't exist, yet there must be one to paint the caption with.
        EXPECT_FALSE(skin.ActiveCaption.isNull());
        // The button picture in use must have room for a cell of each state across and each glyph
        // down, so that no button is drawn from beyond its edge.
        EXPECT_GE(skin.Buttons.width(), skin.ButtonWidth * TSkinData::ButtonStateCount);
        EXPECT_GE(skin.Buttons.height(), skin.ButtonHeight * TSkinData::GlyphCount);
        EXPECT_EQ(framed.client->size(), ClientSize);
        framed.frame->RollUp();
        Settle();
        // The frame must work with the replaced values too: rolled up, the broken skin gives 30 +
        // 2 * 16 = 62 and the missing one 28 + 2 * 4 = 36.
        EXPECT_EQ(framed.window->height(), skinCase.caption + 2 * skinCase.border);
    }
}

}  // namespace
