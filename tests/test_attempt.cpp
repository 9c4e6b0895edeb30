#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <filesystem>

#include "gauge.h"
#include "sharedstate.h"
#include "support/windowattempt.h"
#include "unit1.h"
#include "windowmessages.h"

namespace {

// Whole download attempts through the window.
class AttemptTest : public WindowAttemptTest {
  protected:
    AttemptTest() {
        video_.id = "q8GwWm4Jn3E";
        video_.size = 1024 * 1024;
        service_.AddVideo(video_);
    }
};

TEST_F(AttemptTest, SuccessSavesTheVideoAsksAndOpensTheFolder) {
    log_.answerYes = true;
    Attempt(WatchUrl(video_.id));

    EXPECT_EQ(ReadFile(VideoPath(video_.id)), VideoService::SyntheticBytes(video_.size));
    EXPECT_FALSE(AnyDownFile());
    EXPECT_EQ(ReadFile(dir_ + "youtube.0"), VideoService::WatchPage(video_));
    EXPECT_EQ(form_.SavePath, VideoPath(video_.id));
    EXPECT_TRUE(log_.messages.empty());
    ASSERT_EQ(log_.questions.size(), 1u);
    EXPECT_EQ(log_.questions[0].first, "Download finished. The video is saved as " +
                                           VideoPath(video_.id) +
                                           ". Do you want to open the folder to view the video?");
    EXPECT_EQ(log_.questions[0].second, "Congratulation");
    EXPECT_EQ(log_.opened, std::vector<std::string>{dir_ + "My Videos/"});
    EXPECT_EQ(form_.g1->Progress(), 100);
    ExpectIdle();

    // The transfer went to the video service's host through the system proxy.
    bool sawGetVideo = false;
    for (const auto& r : service_.Requests()) {
        if (r.target.starts_with("http://www.youtube.com/get_video?video_id=" + video_.id +
                                 "&l=" + video_.l + "&t=" + video_.t + "&s=" + video_.sk)) {
            sawGetVideo = true;
            EXPECT_EQ(r.userAgent, "Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)");
        }
    }
    EXPECT_TRUE(sawGetVideo);
}

TEST_F(AttemptTest, NoAnswerLeavesTheFolderClosed) {
    log_.answerYes = false;
    Attempt(WatchUrl(video_.id));
    EXPECT_EQ(log_.questions.size(), 1u);
    EXPECT_TRUE(log_.opened.empty());
    ExpectIdle();
}

// Each success asks again and takes its own answer: No leaves the folder closed, Yes after it
// opens it once.
TEST_F(AttemptTest, EachSuccessQuestionTakesItsOwnAnswer) {
    log_.answers = {false, true};
    Attempt(WatchUrl(video_.id));
    EXPECT_EQ(log_.questions.size(), 1u);
    EXPECT_TRUE(log_.opened.empty());
    ExpectIdle();

    Attempt(WatchUrl(video_.id));
    EXPECT_EQ(log_.questions.size(), 2u);
    EXPECT_EQ(log_.opened, std::vector<std::string>{dir_ + "My Videos/"});
    EXPECT_TRUE(log_.answers.empty());
    EXPECT_TRUE(log_.messages.empty());
    ExpectIdle();
}

TEST_F(AttemptTest, ReplyWithoutLengthLeavesTheGaugeAtZero) {
    video_.delivery = VideoService::Delivery::WithoutLength;
    service_.AddVideo(video_);
    Attempt(WatchUrl(video_.id));
    EXPECT_EQ(form_.g1->Progress(), 0);
    EXPECT_EQ(ReadFile(VideoPath(video_.id)).size(), video_.size);
}

class AttemptFailures;

struct FailedAttempt {
    const char* name;
    friend void PrintTo(const FailedAttempt& c, std::ostream* os) { *os << c.name; }
    std::function<std::string(AttemptFailures&, VideoService&)> arrange;  // gives the link
    std::vector<std::string> messages;
};

class AttemptFailures : public AttemptTest, public ::testing::WithParamInterface<FailedAttempt> {
  public:
    std::string Watch(const std::string& id) const { return WatchUrl(id); }
    VideoService::Video& Video() { return video_; }
};

TEST_P(AttemptFailures, ShowTheMessageAndReturnToIdle) {
    WriteFile(dir_ + "keep.txt", "unrelated");
    std::filesystem::create_directory(dir_ + "My Videos");
    WriteFile(VideoPath(video_.id), "old video");
    const std::string link = GetParam().arrange(*this, service_);
    Attempt(link);
    EXPECT_EQ(log_.messages, GetParam().messages);
    EXPECT_TRUE(log_.questions.empty());
    EXPECT_EQ(ReadFile(VideoPath(video_.id)), "old video");
    EXPECT_FALSE(AnyDownFile());
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AttemptFailures,
    ::testing::Values(
        FailedAttempt{"RefusedConnection",
                      [](auto&, auto&) { return std::string("http://127.0.0.1:1/watch?v=x"); },
                      {DownloadError}},
        FailedAttempt{
            "PageNotFound", [](auto& t, auto&) { return t.Watch("unknown"); }, {DownloadError}},
        FailedAttempt{"NoHttpWarnsThenFails",
                      [](auto&, auto&) { return std::string("Funny cat video"); },
                      {NoUrl, DownloadError}},
        FailedAttempt{"PageWithoutPlayerArguments",
                      [](auto& t, auto& s) {
                          s.SetPage("/plain", "<html><body>nothing to play</body></html>");
                          return t.Watch("x").substr(0, t.Watch("x").find("/watch")) + "/plain";
                      },
                      {BadPage}},
        FailedAttempt{"TransferNotFound",
                      [](auto& t, auto& s) {
                          // The page names a token the service does not accept.
                          auto v = t.Video();
                          v.t = "wrong";
                          s.SetPage("/other", VideoService::WatchPage(v));
                          return t.Watch("x").substr(0, t.Watch("x").find("/watch")) + "/other";
                      },
                      {DownloadError}},
        FailedAttempt{"TransferCutShort",
                      [](auto& t, auto& s) {
                          t.Video().delivery = VideoService::Delivery::DropMidBody;
                          s.AddVideo(t.Video());
                          return t.Watch(t.Video().id);
                      },
                      {DownloadError}},
        FailedAttempt{"UnsafeVideoId",
                      [](auto& t, auto& s) {
                          auto v = t.Video();
                          v.id = "../../keep.txt";
                          s.SetPage("/evil", VideoService::WatchPage(v));
                          return t.Watch("x").substr(0, t.Watch("x").find("/watch")) + "/evil";
                      },
                      {BadPage}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AttemptTest, UnsafeVideoIdWritesNothingOutsideTheFolder) {
    WriteFile(dir_ + "keep.txt", "unrelated");
    auto v = video_;
    v.id = "../keep";
    service_.SetPage("/evil", VideoService::WatchPage(v));
    Attempt(service_.BaseUrl() + "/evil");
    EXPECT_EQ(ReadFile(dir_ + "keep.txt"), "unrelated");
    EXPECT_FALSE(FileExists(dir_ + "keep.flv"));
    EXPECT_FALSE(FileExists(dir_ + "keep.flv.down"));
    EXPECT_EQ(log_.messages, std::vector<std::string>{BadPage});
}

TEST_F(AttemptTest, MissingTokensStillStartTheTransfer) {
    service_.SetPage("/bare", "<script>var swfArgs = {\"video_id\": \"" + video_.id +
                                  "\", \"l\": 212, \"x\": 0};</script>");
    Attempt(service_.BaseUrl() + "/bare");
    bool sawBareAddress = false;
    for (const auto& r : service_.Requests())
        if (r.target == "http://www.youtube.com/get_video?video_id=" + video_.id + "&l=212&t=&s=")
            sawBareAddress = true;
    EXPECT_TRUE(sawBareAddress);
    EXPECT_EQ(log_.messages, std::vector<std::string>{DownloadError});
}

TEST_F(AttemptTest, PageFetchBlocksTheButtonOnlyWhileItRuns) {
    // The page fetch fails; afterwards the search button is usable again.
    Attempt("http://127.0.0.1:1/");
    EXPECT_TRUE(form_.btn1->isEnabled());
}

TEST_F(AttemptTest, UnwritableCurrentFolderReportsAndReturnsToIdle) {
    QTemporaryDir other;
    const std::string blocked = other.path().toStdString() + "/youtube.0";
    std::filesystem::create_directory(blocked);  // a folder where the page file would go
    ScopedCurrentDirectory cwd(other.path().toStdString());
    Attempt(WatchUrl(video_.id));
    EXPECT_EQ(log_.messages, std::vector<std::string>{DownloadError});
    ExpectIdle();
}

TEST_F(AttemptTest, StopMidTransferShowsNothingAndKeepsTheOldFile) {
    video_.delivery = VideoService::Delivery::Stall;
    service_.AddVideo(video_);
    std::filesystem::create_directory(dir_ + "My Videos");
    WriteFile(VideoPath(video_.id), "old video");
    DroppedUrl = WatchUrl(video_.id);
    form_.Perform(WM_START_DOWNLOAD);
    ASSERT_TRUE(form_.pnl1->isVisible() || !form_.pnl1->isHidden());
    ASSERT_TRUE(WaitUntil([this] { return form_.g1->Progress() > 0; }));
    form_.Button1Click();
    ASSERT_TRUE(WaitUntil([this] { return !Downloading && form_.Worker.isNull(); },
                          std::chrono::seconds(10)));
    EXPECT_TRUE(log_.messages.empty());
    EXPECT_TRUE(log_.questions.empty());
    EXPECT_EQ(ReadFile(VideoPath(video_.id)), "old video");
    EXPECT_FALSE(AnyDownFile());
    ExpectIdle();
}

TEST_F(AttemptTest, WindowDestroyedMidTransferGetsNothingAndNothingCrashes) {
    video_.delivery = VideoService::Delivery::Stall;
    service_.AddVideo(video_);
    DialogLog otherLog;
    QPointer<TGetPage> worker;
    {
        TForm1 doomed;
        doomed.SetDialogs(std::make_unique<RecordingDialogs>(otherLog));
        doomed.SetExecutableDirectory(dir_);
        doomed.SetTransferReadTimeout(500);
        DroppedUrl = WatchUrl(video_.id);
        doomed.Perform(WM_START_DOWNLOAD);
        worker = doomed.Worker;
        ASSERT_TRUE(WaitUntil([&] { return doomed.g1->Progress() > 0; }));
    }
    // The worker times out on the stalled server and posts to a window that is gone.
    ASSERT_TRUE(WaitUntil([&] { return worker.isNull(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(otherLog.messages.empty());
    EXPECT_FALSE(AnyDownFile());
}

// The page fetch as it arrives at the service: the classic agent, and what it accepts.
TEST_F(AttemptTest, PageFetchSendsTheClassicHeaders) {
    Attempt(WatchUrl(video_.id));
    const auto requests = service_.Requests();
    ASSERT_FALSE(requests.empty());
    const auto& page = requests.front();
    EXPECT_EQ(page.target, "/watch?v=" + video_.id);
    EXPECT_EQ(page.userAgent, "Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)");
    EXPECT_EQ(page.accept, "text/html, */*");
    EXPECT_EQ(page.contentType, "text/html");
}

// A watch page behind a cookie gate: the page client keeps the cookie from the redirect and
// for later attempts.
TEST_F(AttemptTest, PageClientKeepsItsCookiesAcrossAttempts) {
    service_.SetPageRequiringCookie("/gated", "visitor=v1", VideoService::WatchPage(video_));
    for (int attempt = 0; attempt < 2; ++attempt) {
        Attempt(service_.BaseUrl() + "/gated");
        EXPECT_TRUE(log_.messages.empty());
        EXPECT_EQ(ReadFile(VideoPath(video_.id)), VideoService::SyntheticBytes(video_.size));
    }
    int gateRequests = 0;
    for (const auto& r : service_.Requests()) {
        if (r.target == "/gated")
            ++gateRequests;
    }
    // One bounce on the first attempt; the second attempt sends the cookie at once.
    EXPECT_EQ(gateRequests, 3);
}

struct LinkCheckCase {
    const char* name;
    friend void PrintTo(const LinkCheckCase& c, std::ostream* os) { *os << c.name; }
    std::function<std::string(const std::string& base)> link;
    std::vector<std::string> messages;
    bool saved;
};

class LinkCheck : public AttemptTest, public ::testing::WithParamInterface<LinkCheckCase> {};

// The "http" check is a plain, case-sensitive search anywhere in the text, and only warns.
TEST_P(LinkCheck, WarnsOnlyWithoutLowerCaseHttpAnywhere) {
    const std::string base = service_.BaseUrl().substr(std::string("http://").size());
    Attempt(GetParam().link(base + "/watch?v=" + video_.id));
    EXPECT_EQ(log_.messages, GetParam().messages);
    EXPECT_EQ(FileExists(VideoPath(video_.id)), GetParam().saved);
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkCheck,
                         ::testing::Values(LinkCheckCase{"UpperCaseSchemeWarnsThenDownloads",
                                                         [](const std::string& rest) {
                                                             return "HTTP://" + rest;
                                                         },
                                                         {NoUrl},
                                                         true},
                                           LinkCheckCase{"HttpInTheMiddleSuppressesTheWarning",
                                                         [](const std::string&) {
                                                             return std::string("Funny_http_cat");
                                                         },
                                                         {DownloadError},
                                                         false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A video that cannot be put in place is a failed download, not a success without a file.
TEST_F(AttemptTest, NameTakenByAFolderFailsTheDownload) {
    std::filesystem::create_directories(VideoPath(video_.id) + "/inside");
    Attempt(WatchUrl(video_.id));
    EXPECT_EQ(log_.messages, std::vector<std::string>{DownloadError});
    EXPECT_TRUE(log_.questions.empty());
    EXPECT_TRUE(std::filesystem::is_directory(VideoPath(video_.id) + "/inside"));
    EXPECT_FALSE(AnyDownFile());
    ExpectIdle();
}

enum class PasteBy { Keys, Menu };

struct PasteCase {
    const char* name;
    friend void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }
    std::function<std::string(const std::string& watchUrl)> clipboard;
    PasteBy by;
    bool downloading;  // an attempt is already under way
    std::vector<std::string> messages;
    bool saved;
};

class Paste : public AttemptTest, public ::testing::WithParamInterface<PasteCase> {};

// Pasting on the picture is a drop of the clipboard's text: the same attempt, messages and
// refusals.
TEST_P(Paste, ActsAsADropOfTheClipboardText) {
    const auto& c = GetParam();
    QApplication::clipboard()->setText(QString::fromStdString(c.clipboard(WatchUrl(video_.id))));
    DroppedUrl = "before";
    Downloading = c.downloading;
    if (c.by == PasteBy::Keys) {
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
    ASSERT_TRUE(WaitUntil([this] { return form_.Worker.isNull(); }));
    Downloading = false;
    EXPECT_EQ(log_.messages, c.messages);
    EXPECT_EQ(FileExists(VideoPath(video_.id)), c.saved);
    const bool attempted = !c.messages.empty() || c.saved;
    EXPECT_EQ(DroppedUrl == "before", !attempted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Paste,
    ::testing::Values(PasteCase{"LinkByKeys",
                                [](const std::string& url) { return url; },
                                PasteBy::Keys,
                                false,
                                {},
                                true},
                      PasteCase{"LinkByMenu",
                                [](const std::string& url) { return url; },
                                PasteBy::Menu,
                                false,
                                {},
                                true},
                      PasteCase{"TitleWarnsThenFails",
                                [](const std::string&) { return std::string("Funny cat video"); },
                                PasteBy::Keys,
                                false,
                                {NoUrl, DownloadError},
                                false},
                      PasteCase{"EmptyClipboardDoesNothing",
                                [](const std::string&) { return std::string(); },
                                PasteBy::Keys,
                                false,
                                {},
                                false},
                      PasteCase{"RefusedDuringAnAttempt",
                                [](const std::string& url) { return url; },
                                PasteBy::Menu,
                                true,
                                {},
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
