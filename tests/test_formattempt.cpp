#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "gauge.h"
#include "sharedstate.h"
#include "support/recordingdialogs.h"
#include "support/testing.h"
#include "support/videoservice.h"
#include "unit1.h"
#include "windowmessages.h"

// The Qt window around the attempt: what reaches the attempt from Qt's input (drops, pastes,
// clicks), and what comes
// back from the worker's thread through Qt's event loop to the controls. What the attempt
// itself decides is tested once, without a window (test_attempt, test_faults).

namespace {

class FormAttemptTest : public ::testing::Test {
  protected:
    FormAttemptTest() : cwd_(folder_.Path()), proxy_(service_.BaseUrl()) {
        form_.SetDialogs(std::make_unique<RecordingDialogs>(log_));
        form_.Attempt->SetExecutableDirectory(folder_.Path() + "/");
        video_.id = "formVideo01";
        video_.size = 512 * 1024;
        service_.AddVideo(video_);
    }
    ~FormAttemptTest() override {
        WaitUntil([this] { return form_.Attempt->Worker.expired(); });
    }

    std::string WatchUrl() const { return service_.BaseUrl() + "/watch?v=" + video_.id; }
    std::string VideoPath() const { return folder_.Path() + "/My Videos/" + video_.id + ".flv"; }
    bool Ended() const { return !Downloading && form_.Attempt->Worker.expired(); }

    VideoService service_;
    TemporaryFolder folder_;
    ScopedCurrentDirectory cwd_;
    ScopedProxy proxy_;
    DialogLog log_;
    TForm1 form_;
    VideoService::Video video_;
};

enum class PasteBy { Keys, Menu };

struct PasteCase {
    const char* name;
    friend void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }
    PasteBy by;
};

class Paste : public FormAttemptTest, public ::testing::WithParamInterface<PasteCase> {};

// Ctrl+V on the focused picture, or its context menu's "Paste link", hands the clipboard's
// link to the attempt; the worker's progress and outcome come back through the event loop.
TEST_P(Paste, TheClipboardLinkIsDownloadedWithTheControlsFollowing) {
    QApplication::clipboard()->setText(QString::fromStdString(WatchUrl()));
    log_.answerYes = true;
    if (GetParam().by == PasteBy::Keys) {
        form_.img1->setFocus();
        QTest::keyClick(form_.img1, Qt::Key_V, Qt::ControlModifier);
    } else {
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                    form_.img1->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(form_.img1, &menuEvent);
        auto* menu = form_.img1->findChild<QMenu*>();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Paste link"));
        menu->actions().first()->trigger();
        menu->close();
    }
    EXPECT_EQ(DroppedUrl, WatchUrl());
    EXPECT_FALSE(form_.pnl1->isHidden()) << "the panel shows while the worker runs";
    ASSERT_TRUE(WaitUntil([this] { return Ended(); }));
    EXPECT_EQ(ReadFile(VideoPath()), VideoService::SyntheticBytes(video_.size));
    EXPECT_EQ(form_.g1->Progress(), 100);
    EXPECT_TRUE(form_.pnl1->isHidden());
    EXPECT_TRUE(form_.btn1->isEnabled());
    EXPECT_TRUE(log_.messages.empty());
    EXPECT_EQ(log_.questions.size(), 1u);
    EXPECT_EQ(log_.opened, std::vector<std::string>{folder_.Path() + "/My Videos/"});
}

INSTANTIATE_TEST_SUITE_P(Cases, Paste,
                         ::testing::Values(PasteCase{"Keys", PasteBy::Keys},
                                           PasteCase{"Menu", PasteBy::Menu}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window with its real drop target, fed the Qt events a browser drag produces.
class WindowDrop : public FormAttemptTest {
  protected:
    // Enter, move and drop at the picture's centre; gives whether the drop was accepted. The
    // drag proposes a move first, as a file manager's does; the answer must be a copy.
    bool DragAndDrop(QMimeData& mime,
                     Qt::DropActions offered = Qt::MoveAction | Qt::CopyAction | Qt::LinkAction) {
        const QPointF at(form_.pnl3->width() / 2.0, form_.pnl3->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form_.pnl3, &enter);
        if (!enter.isAccepted())
            return false;
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDragMoveEvent move(at.toPoint(), offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form_.pnl3, &move);
        if (!move.isAccepted())
            return false;
        EXPECT_EQ(move.dropAction(), Qt::CopyAction);
        QDropEvent drop(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form_.pnl3, &drop);
        if (drop.isAccepted()) {
            EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
        }
        return drop.isAccepted();
    }
};

TEST_F(WindowDrop, BrowserLinkDropStartsTheAttemptBeforeReturning) {
    QMimeData mime;
    const std::string watch = WatchUrl();
    mime.setUrls({QUrl(QString::fromStdString(watch))});
    mime.setText(QStringLiteral("Some video title"));
    ASSERT_TRUE(DragAndDrop(mime));
    // The page was fetched and the worker started inside the drop.
    EXPECT_EQ(DroppedUrl, watch);
    EXPECT_TRUE(FileExists(folder_.Path() + "/youtube.0"));
    EXPECT_TRUE(Downloading);
    EXPECT_FALSE(form_.pnl1->isHidden());

    // A second drag over the picture is refused while the first attempt runs.
    QMimeData second;
    second.setUrls({QUrl(QStringLiteral("http://127.0.0.1:1/watch?v=other"))});
    EXPECT_FALSE(DragAndDrop(second));

    ASSERT_TRUE(WaitUntil([this] { return !Downloading && form_.Attempt->Worker.expired(); }));
    EXPECT_EQ(ReadFile(VideoPath()), VideoService::SyntheticBytes(video_.size));
    EXPECT_EQ(log_.questions.size(), 1u);
}

TEST_F(WindowDrop, DroppedTitleWarnsThenFails) {
    QMimeData mime;
    mime.setText(QStringLiteral("Funny cat video"));
    ASSERT_TRUE(DragAndDrop(mime));
    EXPECT_EQ(DroppedUrl, "Funny cat video");
    EXPECT_EQ(log_.messages,
              (std::vector<std::string>{
                  "Please type URL correctly",
                  "Download error, please check your internet connection and retry"}));
    EXPECT_FALSE(Downloading);
}

TEST_F(WindowDrop, DragWithoutTextIsRefused) {
    QMimeData mime;
    mime.setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
    EXPECT_FALSE(DragAndDrop(mime));
    EXPECT_TRUE(DroppedUrl.empty());
    EXPECT_TRUE(log_.messages.empty());
}

TEST_F(FormAttemptTest, StopButtonEndsTheTransferSilently) {
    video_.delivery = VideoService::Delivery::Stall;
    service_.AddVideo(video_);
    DroppedUrl = WatchUrl();
    form_.Attempt->Perform(WM_START_DOWNLOAD);
    ASSERT_TRUE(WaitUntil([this] { return form_.g1->Progress() > 0; }));
    QTest::mouseClick(form_.Button1, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([this] { return Ended(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(log_.messages.empty());
    EXPECT_TRUE(form_.pnl1->isHidden());
    EXPECT_FALSE(FileExists(VideoPath()));
}

// Boxes answered at once; while the first is open the user closes the window and its event
// loop runs, deferred deletions included, as a modal box's own loop runs them. Everything it
// learns is kept outside: the window owns this object.
class ClosingDialogs : public UserDialogs {
  public:
    ClosingDialogs(QPointer<TForm1>& form, bool& closed, bool& aliveAfterClose)
        : form_(form), closed_(closed), aliveAfterClose_(aliveAfterClose) {}
    void ShowMessage(const std::string&) override { CloseMeanwhile(); }
    bool AskYesNo(const std::string&, const std::string&) override {
        CloseMeanwhile();
        return false;
    }
    void ShellOpen(const std::string&) override {}

  private:
    void CloseMeanwhile() {
        if (closed_)
            return;
        closed_ = true;
        QPointer<TForm1>& form = form_;
        bool& alive = aliveAfterClose_;
        form->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        alive = !form.isNull();
    }

    QPointer<TForm1>& form_;
    bool& closed_;
    bool& aliveAfterClose_;
};

// The program's window goes when it is closed (WA_DeleteOnClose); closed inside a box of the
// attempt, it goes only once the attempt has returned.
TEST_F(FormAttemptTest, ClosedInsideABoxGoesOnceTheAttemptHasReturned) {
    QPointer<TForm1> form = new TForm1;
    form->setAttribute(Qt::WA_DeleteOnClose);
    bool closed = false;
    bool aliveAfterClose = false;
    form->SetDialogs(std::make_unique<ClosingDialogs>(form, closed, aliveAfterClose));
    form->Attempt->SetExecutableDirectory(folder_.Path() + "/");
    form->show();
    DroppedUrl = "Funny cat video";
    form->Attempt->Perform(WM_START_DOWNLOAD);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(aliveAfterClose) << "the window went while the attempt's box was open";
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(WaitUntil([&] { return form.isNull(); })) << "the close was never carried out";
}

// The window goes mid-transfer: the transfer is stopped and its ".down" gone by the time the
// window is, and nothing the worker still had queued reaches anyone.
TEST_F(FormAttemptTest, WindowDestroyedMidTransferStopsItGetsNothingAndNothingCrashes) {
    video_.delivery = VideoService::Delivery::Stall;
    service_.AddVideo(video_);
    DialogLog otherLog;
    std::weak_ptr<TGetPage> worker;
    {
        TForm1 doomed;
        doomed.SetDialogs(std::make_unique<RecordingDialogs>(otherLog));
        doomed.Attempt->SetExecutableDirectory(folder_.Path() + "/");
        DroppedUrl = WatchUrl();
        doomed.Attempt->Perform(WM_START_DOWNLOAD);
        worker = doomed.Attempt->Worker;
        ASSERT_TRUE(WaitUntil([&] { return doomed.g1->Progress() > 0; }));
    }
    EXPECT_TRUE(worker.expired());
    EXPECT_FALSE(FileExists(VideoPath() + ".down"));
    WaitUntil([] { return false; }, std::chrono::milliseconds(200));  // whatever was queued
    EXPECT_TRUE(otherLog.messages.empty());
}

}  // namespace
