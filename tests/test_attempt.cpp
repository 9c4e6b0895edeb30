#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "downloadattempt.h"
#include "sharedstate.h"
#include "support/fakedataobject.h"
#include "support/windowattempt.h"
#include "videopaths.h"
#include "windowmessages.h"

// The window's side of whole download attempts, without a window: what the user is told, what
// the controls show and what lands on disk.

namespace {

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
    EXPECT_EQ(attempt_.SavePath, VideoPath(video_.id));
    EXPECT_TRUE(log_.messages.empty());
    ASSERT_EQ(log_.questions.size(), 1u);
    EXPECT_EQ(log_.questions[0].first, "Download finished. The video is saved as " +
                                           VideoPath(video_.id) +
                                           ". Do you want to open the folder to view the video?");
    EXPECT_EQ(log_.questions[0].second, "Congratulation");
    EXPECT_EQ(log_.opened, std::vector<std::string>{dir_ + "My Videos" + PathSeparator});
    EXPECT_EQ(view_.gauge, 100);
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
    EXPECT_EQ(log_.opened, std::vector<std::string>{dir_ + "My Videos" + PathSeparator});
    EXPECT_TRUE(log_.answers.empty());
    EXPECT_TRUE(log_.messages.empty());
    ExpectIdle();
}

TEST_F(AttemptTest, ReplyWithoutLengthLeavesTheGaugeAtZero) {
    video_.delivery = VideoService::Delivery::WithoutLength;
    service_.AddVideo(video_);
    Attempt(WatchUrl(video_.id));
    EXPECT_EQ(view_.gauge, 0);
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
    std::vector<std::string> saved;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ + "My Videos"))
        saved.push_back(entry.path().filename().string());
    EXPECT_EQ(saved, std::vector<std::string>{video_.id + ".flv"});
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
                      {BadPage}},
        // A device name to Windows, whatever follows its first dot: written "into" the
        // device, the video would be reported saved and be nowhere.
        FailedAttempt{"DeviceNameWithTwoDots",
                      [](auto& t, auto& s) {
                          auto v = t.Video();
                          v.id = "CON.a.b";
                          s.AddVideo(v);
                          return t.Watch(v.id);
                      },
                      {BadPage}},
        // An id the service serves, but too long for a file: on Windows past MAX_PATH within a
        // name the file system takes, elsewhere past the longest name.
        FailedAttempt{"VideoIdTooLongForAPath",
                      [](auto& t, auto& s) {
                          auto v = t.Video();
                          v.id = std::string(PathSeparator == '\\' ? 200 : 250, 'L');
                          s.AddVideo(v);
                          return t.Watch(v.id);
                      },
                      {"The path of the video's file is too long to be saved in the program's "
                       "folder. Please move the program to a folder with a shorter path and "
                       "retry"}}),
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
    EXPECT_TRUE(view_.searchEnabled);
}

TEST_F(AttemptTest, UnwritableCurrentFolderReportsAndReturnsToIdle) {
    TemporaryFolder other;
    const std::string blocked = other.Path() + "/youtube.0";
    std::filesystem::create_directory(blocked);  // a folder where the page file would go
    ScopedCurrentDirectory cwd(other.Path());
    Attempt(WatchUrl(video_.id));
    EXPECT_EQ(log_.messages, std::vector<std::string>{DownloadError});
    ExpectIdle();
}

struct UnusableFolderCase {
    const char* name;
    friend void PrintTo(const UnusableFolderCase& c, std::ostream* os) { *os << c.name; }
    ExecutableFolder::Trouble problem;
    std::string message;
};

class UnusableFolder : public AttemptTest,
                       public ::testing::WithParamInterface<UnusableFolderCase> {};

// Where the program's folder cannot be named for the system's 8-bit calls, the user is told
// that, not to check the connection, and nothing is fetched.
TEST_P(UnusableFolder, SaysWhyBeforeFetchingAnything) {
    attempt_.SetExecutableFolder({"", GetParam().problem});
    Attempt(WatchUrl(video_.id));
    EXPECT_EQ(log_.messages, std::vector<std::string>{GetParam().message});
    EXPECT_TRUE(service_.Requests().empty());
    EXPECT_FALSE(FileExists(dir_ + "youtube.0"));
    EXPECT_FALSE(FileExists(dir_ + "My Videos"));
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableFolder,
    ::testing::Values(
        UnusableFolderCase{
            "LettersOutsideTheCodePage", ExecutableFolder::NotInCodePage,
            "The name of the program's folder has letters outside this system's language for "
            "non-Unicode programs, so no video can be saved there. Please move the program to a "
            "folder with a plainer name and retry"},
        UnusableFolderCase{"PathTooLong", ExecutableFolder::TooLong,
                           "The path of the program's folder is too long for videos to be saved "
                           "there. Please move the program to a folder with a shorter path and "
                           "retry"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AttemptTest, StopMidTransferShowsNothingAndKeepsTheOldFile) {
    video_.delivery = VideoService::Delivery::Stall;
    service_.AddVideo(video_);
    std::filesystem::create_directory(dir_ + "My Videos");
    WriteFile(VideoPath(video_.id), "old video");
    DroppedUrl = WatchUrl(video_.id);
    attempt_.Perform(WM_START_DOWNLOAD);
    ASSERT_TRUE(view_.panelShown);
    ASSERT_TRUE(WaitUntil([this] { return view_.gauge > 0; }));
    attempt_.Button1Click();
    ASSERT_TRUE(WaitUntil([this] { return !Downloading && attempt_.Worker.expired(); },
                          std::chrono::seconds(10)));
    EXPECT_TRUE(log_.messages.empty());
    EXPECT_TRUE(log_.questions.empty());
    EXPECT_EQ(ReadFile(VideoPath(video_.id)), "old video");
    EXPECT_FALSE(AnyDownFile());
    ExpectIdle();
}

struct WindowGoesCase {
    const char* name;
    friend void PrintTo(const WindowGoesCase& c, std::ostream* os) { *os << c.name; }
    VideoService::Delivery delivery;
    // The session ends instead (EndSession): the process goes with no close, and the attempt
    // stays, since one of its boxes could be on the stack.
    bool sessionEnds;
};

class WindowGoesMidTransfer : public AttemptTest,
                              public ::testing::WithParamInterface<WindowGoesCase> {};

// The window goes, destroying its attempt, or the user's session ends, while a video is
// half-way in: the transfer is stopped as Stop stops it, whatever the network does meanwhile,
// and its ".down" is gone by the time the call returns, so that the process, which ends right
// after, leaves nothing partial behind. Nothing the worker reports reaches the window any more,
// and the program-wide state is idle again; an attempt kept past the session's end takes no
// further drop.
TEST_P(WindowGoesMidTransfer, StopsTheTransferAndLeavesNoDownFile) {
    const WindowGoesCase& c = GetParam();
    video_.delivery = c.delivery;
    service_.AddVideo(video_);
    DialogLog otherLog;
    RecordingView window(otherLog);
    auto doomed = std::make_unique<TDownloadAttempt>(window);
    window.Attach(doomed.get());
    doomed->SetExecutableDirectory(dir_);
    DroppedUrl = WatchUrl(video_.id);
    doomed->Perform(WM_START_DOWNLOAD);
    const std::weak_ptr<TGetPage> worker = doomed->Worker;
    ASSERT_FALSE(worker.expired());
    ASSERT_TRUE(WaitUntil([&] {
        window.Pump();
        return window.gauge > 0 && window.gauge < 100;
    })) << "the transfer never got under way";
    ASSERT_TRUE(AnyDownFile());

    const int postedBefore = window.PostedCount();
    const auto began = std::chrono::steady_clock::now();
    if (c.sessionEnds)
        doomed->EndSession();
    else
        doomed.reset();
    const auto took = std::chrono::steady_clock::now() - began;

    EXPECT_TRUE(worker.expired()) << "the call returned with the worker still running";
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_FALSE(AnyDownFile());
    EXPECT_FALSE(FileExists(VideoPath(video_.id)));
    EXPECT_EQ(window.PostedCount(), postedBefore);
    EXPECT_FALSE(Downloading);
    EXPECT_FALSE(StopPressed);
    if (doomed) {
        window.Pump();
        EXPECT_FALSE(doomed->AcceptsDrop());
        DroppedUrl = WatchUrl(video_.id);
        doomed->Perform(WM_START_DOWNLOAD);
        EXPECT_TRUE(doomed->Worker.expired()) << "a transfer started after the session's end";
    }
    EXPECT_TRUE(otherLog.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowGoesMidTransfer,
    ::testing::Values(
        WindowGoesCase{"ServiceFallenSilent", VideoService::Delivery::Stall, false},
        WindowGoesCase{"ServiceStillSending", VideoService::Delivery::Slow, false},
        WindowGoesCase{"SessionEndsServiceFallenSilent", VideoService::Delivery::Stall, true},
        WindowGoesCase{"SessionEndsServiceStillSending", VideoService::Delivery::Slow, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The session ends while a box of the attempt is open, before the page is fetched: the box
// returns, and the attempt fetches nothing and starts no worker.
TEST_F(AttemptTest, SessionEndingInsideABoxStartsNothing) {
    view_.whileBoxOpen = [this] { attempt_.EndSession(); };
    DroppedUrl = "HTTP" + WatchUrl(video_.id).substr(4);  // warned about, in a box
    attempt_.Perform(WM_START_DOWNLOAD);
    EXPECT_EQ(log_.messages, std::vector<std::string>{NoUrl});
    EXPECT_TRUE(service_.Requests().empty());
    EXPECT_TRUE(attempt_.Worker.expired());
    EXPECT_FALSE(Downloading);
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

#ifdef _WIN32
// Which file another program (a player, a virus scanner, an indexer) keeps open, for reading
// and sharing reading and writing, but not letting others rename or delete it.
enum class Held { OlderVideo, Download };
// What happens once the video has arrived and the worker waits for the holder.
enum class Then { HoldOn, LetGo, Stop };

struct HeldCase {
    const char* name;
    friend void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }
    Held held;
    Then then;
};

class FileHeldAtTheEnd : public AttemptTest, public ::testing::WithParamInterface<HeldCase> {
  protected:
    void Hold(const std::string& path) {
        holder_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    bool LetGo() {
        const HANDLE holder = holder_.exchange(INVALID_HANDLE_VALUE);
        return holder != INVALID_HANDLE_VALUE && CloseHandle(holder);
    }
    ~FileHeldAtTheEnd() override {
        service_.SetRequestObserver({});
        LetGo();
    }

    std::atomic<HANDLE> holder_{INVALID_HANDLE_VALUE};
};

// The video arrived whole, and a file of it is held: let go within the wait, the video is
// placed; held throughout, the download is kept and the user is told where it is, not to check
// the connection; a Stop during the wait ends it at once, silently, and keeps the download too.
TEST_P(FileHeldAtTheEnd, EndsAsTheHolderAllows) {
    const HeldCase& c = GetParam();
    const std::string video = VideoPath(video_.id);
    const std::string down = video + ".down";
    std::filesystem::create_directory(dir_ + "My Videos");
    if (c.held == Held::OlderVideo) {
        WriteFile(video, "old video");
        Hold(video);
    } else {
        // From the first byte on, as a scanner watching the folder does.
        service_.SetRequestObserver([this, down](const VideoService::Request& request) {
            if (request.target.find("/videos/") != std::string::npos)
                Hold(down);
        });
    }
    if (c.then == Then::HoldOn)
        attempt_.SetPlacingPatience(std::chrono::milliseconds(500));

    DroppedUrl = WatchUrl(video_.id);
    attempt_.Perform(WM_START_DOWNLOAD);
    ASSERT_TRUE(WaitUntil([this] { return view_.gauge == 100; }));
    // Well into the wait, and far from the end of the program's own patience.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const auto meanwhile = std::chrono::steady_clock::now();
    if (c.then == Then::LetGo) {
        ASSERT_TRUE(LetGo()) << "nothing held the file";
    } else if (c.then == Then::Stop) {
        attempt_.Button1Click();
    }
    ASSERT_TRUE(WaitForTheEnd(std::chrono::seconds(5)));
    EXPECT_LT(std::chrono::steady_clock::now() - meanwhile, std::chrono::seconds(2));
    if (c.then != Then::LetGo) {
        ASSERT_TRUE(LetGo()) << "nothing held the file";
    }

    if (c.then == Then::LetGo) {
        EXPECT_TRUE(log_.messages.empty());
        ASSERT_EQ(log_.questions.size(), 1u);
        EXPECT_EQ(log_.questions[0].second, "Congratulation");
        EXPECT_EQ(ReadFile(video), VideoService::SyntheticBytes(video_.size));
        EXPECT_FALSE(AnyDownFile());
        ExpectIdle();
        return;
    }
    if (c.then == Then::Stop) {
        EXPECT_TRUE(log_.messages.empty());
    } else {
        EXPECT_EQ(log_.messages,
                  std::vector<std::string>{"The video was downloaded, but " + video +
                                           " could not be replaced: another program may be "
                                           "using it. The download is kept as " +
                                           video + ".down"});
    }
    EXPECT_TRUE(log_.questions.empty());
    EXPECT_EQ(ReadFile(down), VideoService::SyntheticBytes(video_.size));
    if (c.held == Held::OlderVideo) {
        EXPECT_EQ(ReadFile(video), "old video");
    } else {
        EXPECT_FALSE(std::filesystem::exists(video));
    }
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileHeldAtTheEnd,
    ::testing::Values(
        // A scanner reads the fresh download through and lets go 0.8 s after its last byte.
        HeldCase{"DownloadHeldUntilAfterItsLastByte", Held::Download, Then::LetGo},
        HeldCase{"OlderVideoHeldThroughout", Held::OlderVideo, Then::HoldOn},
        HeldCase{"DownloadHeldThroughoutNoOlderVideo", Held::Download, Then::HoldOn},
        HeldCase{"StopWhileTheOlderVideoIsHeld", Held::OlderVideo, Then::Stop}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

struct PasteCase {
    const char* name;
    friend void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }
    std::function<std::string(const std::string& watchUrl)> clipboard;
    bool downloading;  // an attempt is already under way
    std::vector<std::string> messages;
    bool saved;
};

class Paste : public AttemptTest, public ::testing::WithParamInterface<PasteCase> {};

// Pasting on the picture is a drop of the clipboard's text: the same attempt, messages and
// refusals.
TEST_P(Paste, ActsAsADropOfTheClipboardText) {
    const auto& c = GetParam();
    DroppedUrl = "before";
    Downloading = c.downloading;
    attempt_.PasteLink(c.clipboard(WatchUrl(video_.id)));
    ASSERT_TRUE(WaitUntil([this] { return attempt_.Worker.expired(); }));
    if (!c.downloading) {
        ASSERT_TRUE(WaitForTheEnd());
    }
    Downloading = false;
    EXPECT_EQ(log_.messages, c.messages);
    EXPECT_EQ(FileExists(VideoPath(video_.id)), c.saved);
    const bool attempted = !c.messages.empty() || c.saved;
    EXPECT_EQ(DroppedUrl == "before", !attempted);
}

using namespace std::string_literals;
INSTANTIATE_TEST_SUITE_P(
    Cases, Paste,
    ::testing::Values(
        PasteCase{"Link", [](const std::string& url) { return url; }, false, {}, true},
        PasteCase{"TitleWarnsThenFails",
                  [](const std::string&) { return std::string("Funny cat video"); },
                  false,
                  {NoUrl, DownloadError},
                  false},
        PasteCase{"EmptyClipboardDoesNothing",
                  [](const std::string&) { return std::string(); },
                  false,
                  {},
                  false},
        PasteCase{"EndsAtTheFirstZeroByte",
                  [](const std::string& url) { return url + "\0 and more"s; },
                  false,
                  {},
                  true},
        PasteCase{"OnlyAZeroByteDoesNothing",
                  [](const std::string&) { return "\0http://a/"s; },
                  false,
                  {},
                  false},
        PasteCase{
            "RefusedDuringAnAttempt", [](const std::string& url) { return url; }, true, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct InsideABoxCase {
    const char* name;
    friend void PrintTo(const InsideABoxCase& c, std::ostream* os) { *os << c.name; }
    // What the user does while the first attempt's box is open.
    std::function<void(TDownloadAttempt&, TDragAndDropOLE&, const std::string& link)> meanwhile;
};

class InsideABox : public AttemptTest, public ::testing::WithParamInterface<InsideABoxCase> {};

// A box of the attempt (here the warning before the page fetch, shown before Downloading is
// set) leaves the window's message loop running: a drop or a paste then must not start a
// second attempt inside the first.
TEST_P(InsideABox, NoSecondAttemptStarts) {
    const std::string second = WatchUrl(video_.id);
    bool boxWasOpen = false;
    view_.whileBoxOpen = [&] {
        boxWasOpen = attempt_.MessageBoxOpen();
        EXPECT_FALSE(attempt_.AcceptsDrop());
        GetParam().meanwhile(attempt_, dropTarget_, second);
    };
    Attempt("Funny cat video");
    EXPECT_TRUE(boxWasOpen);
    EXPECT_EQ(log_.messages, (std::vector<std::string>{NoUrl, DownloadError}));
    EXPECT_EQ(DroppedUrl, "Funny cat video");
    EXPECT_TRUE(service_.Requests().empty()) << "the second link was fetched";
    EXPECT_FALSE(FileExists(VideoPath(video_.id)));
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InsideABox,
    ::testing::Values(
        InsideABoxCase{"Drop",
                       [](TDownloadAttempt&, TDragAndDropOLE& target, const std::string& link) {
                           FakeDataObject data(S_OK, S_OK, link);
                           DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
                           EXPECT_EQ(target.DragEnter(&data, 0, {}, &effect), S_OK);
                           effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
                           EXPECT_EQ(target.DragOver(0, {}, &effect), S_OK);
                           EXPECT_EQ(effect, DROPEFFECT_NONE);
                           effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
                           target.Drop(&data, 0, {}, &effect);
                           EXPECT_EQ(effect, DROPEFFECT_NONE);
                           EXPECT_EQ(data.gets, 0) << "the refused drop's text was taken";
                       }},
        InsideABoxCase{"Paste", [](TDownloadAttempt& attempt, TDragAndDropOLE&,
                                   const std::string& link) { attempt.PasteLink(link); }},
        InsideABoxCase{"StartMessage",
                       [](TDownloadAttempt& attempt, TDragAndDropOLE&, const std::string& link) {
                           DroppedUrl = link;
                           attempt.Perform(WM_START_DOWNLOAD);
                           DroppedUrl = "Funny cat video";
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

enum class CloseMoment { NoUrlBox, FinishedQuestion, ProcessMessages };

struct CloseCase {
    const char* name;
    friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
    CloseMoment moment;
    bool capitals;  // the link's scheme in capitals, which the attempt warns about
    std::vector<std::string> messages;
    std::size_t questions;
    bool fetched;  // the page and the video were fetched (the close came after)
};

class CloseDuringAnAttempt : public AttemptTest, public ::testing::WithParamInterface<CloseCase> {};

// Closing the window while the attempt is on the stack (one of its boxes open, the messages
// handled inside a drop) must wait until the attempt has returned: the window's end destroys
// the attempt, and the attempt goes on after the box. It is carried out once, when the last of
// the attempt's frames returns (a close carried out earlier is a use after free under
// AddressSanitizer, and is asked for again here, as the windows do, so that it counts twice).
// From the request on, the attempt fetches nothing and starts no worker.
TEST_P(CloseDuringAnAttempt, WaitsUntilTheAttemptHasReturnedAndStartsNothing) {
    const CloseCase& c = GetParam();
    auto window = std::make_unique<TDownloadAttempt>(view_);
    window->SetExecutableDirectory(dir_);
    view_.Attach(window.get());
    view_.closeWindow = [&] {
        view_.Attach(nullptr);
        window.reset();
    };
    bool outlivedTheRequest = false;
    const auto askToClose = [&] {
        view_.AskToClose();
        outlivedTheRequest = window != nullptr;
    };
    if (c.moment == CloseMoment::ProcessMessages)
        view_.whileProcessingMessages = askToClose;
    else
        view_.whileBoxOpen = askToClose;

    const std::string link = WatchUrl(video_.id);
    DroppedUrl = c.capitals ? "HTTP" + link.substr(4) : link;
    window->Perform(WM_START_DOWNLOAD);
    ASSERT_TRUE(WaitUntil([&] { return !window; }));
    EXPECT_TRUE(outlivedTheRequest);
    EXPECT_EQ(view_.closedCount, 1);
    EXPECT_EQ(view_.deferredClosesCarriedOut, 1);
    EXPECT_EQ(log_.messages, c.messages);
    EXPECT_EQ(log_.questions.size(), c.questions);
    EXPECT_EQ(service_.Requests().empty(), !c.fetched);
    EXPECT_EQ(FileExists(VideoPath(video_.id)), c.fetched);
    EXPECT_FALSE(AnyDownFile());
    EXPECT_FALSE(Downloading);
    EXPECT_FALSE(StopPressed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloseDuringAnAttempt,
    ::testing::Values(
        CloseCase{"InTheWarningBeforeTheFetch", CloseMoment::NoUrlBox, true, {NoUrl}, 0, false},
        CloseCase{"InTheFinishedQuestion", CloseMoment::FinishedQuestion, false, {}, 1, true},
        CloseCase{
            "InsideTheDropsMessageHandling", CloseMoment::ProcessMessages, false, {}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Asked while nothing of the attempt is on the stack, the window closes at once.
TEST_F(AttemptTest, CloseWhileIdleIsCarriedOutAtOnce) {
    view_.AskToClose();
    EXPECT_EQ(view_.closedCount, 1);
    Attempt(WatchUrl(video_.id));
    EXPECT_EQ(view_.closedCount, 1) << "a close carried out was remembered as well";
    // Nor does a finished attempt leave a frame counted: the next close is at once too.
    view_.AskToClose();
    EXPECT_EQ(view_.closedCount, 2);
    EXPECT_EQ(view_.deferredClosesCarriedOut, 0);
}

struct StrayOutcomeCase {
    const char* name;
    friend void PrintTo(const StrayOutcomeCase& c, std::ostream* os) { *os << c.name; }
    unsigned message;
};

class StrayOutcome : public AttemptTest, public ::testing::WithParamInterface<StrayOutcomeCase> {};

// An outcome with no attempt running (a late or a forged message) is not the user's business.
TEST_P(StrayOutcome, IsIgnoredWhenNoAttemptRuns) {
    view_.gauge = 7;
    attempt_.Perform(GetParam().message, 42);
    EXPECT_TRUE(log_.messages.empty());
    EXPECT_TRUE(log_.questions.empty());
    EXPECT_TRUE(log_.opened.empty());
    EXPECT_EQ(view_.gauge, 7);
    // Nor after an attempt has ended and its outcome has been handled.
    Attempt(WatchUrl(video_.id));
    ASSERT_EQ(log_.questions.size(), 1u);
    attempt_.Perform(GetParam().message, 42);
    EXPECT_EQ(log_.questions.size(), 1u);
    EXPECT_TRUE(log_.messages.empty());
    EXPECT_EQ(view_.gauge, 100);
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(Cases, StrayOutcome,
                         ::testing::Values(StrayOutcomeCase{"Done", WM_DOWNLOAD_DONE},
                                           StrayOutcomeCase{"Failed", WM_DOWNLOAD_FAILED},
                                           StrayOutcomeCase{"NotPlaced", WM_DOWNLOAD_NOT_PLACED},
                                           StrayOutcomeCase{"Progress", WM_DOWNLOAD_PROGRESS}),
                         [](const auto& info) { return std::string(info.param.name); });

// The attempt's way through the window, step by step: the window's messages are handled
// first, the gauge is set to 0 and the search button disabled for the page fetch, the panel
// shows once the worker runs.
TEST_F(AttemptTest, StepsShowOnTheWindowInOrder) {
    video_.delivery = VideoService::Delivery::Stall;
    service_.AddVideo(video_);
    view_.calls.clear();
    DroppedUrl = WatchUrl(video_.id);
    attempt_.Perform(WM_START_DOWNLOAD);
    EXPECT_EQ(view_.calls,
              (std::vector<std::string>{"ProcessMessages", "SetGauge 0", "EnableSearchButton 0",
                                        "EnableSearchButton 1", "ShowProgressPanel 1"}));
    EXPECT_TRUE(Downloading);
    EXPECT_FALSE(attempt_.AcceptsDrop());
    attempt_.Button1Click();
    ASSERT_TRUE(WaitForTheEnd(std::chrono::seconds(10)));
    ExpectIdle();
}

// Stop with no worker yet, and Stop after the worker has gone, only set the flag.
TEST_F(AttemptTest, StopWithoutAWorkerOnlySetsTheFlag) {
    attempt_.Button1Click();
    EXPECT_TRUE(StopPressed);
    StopPressed = false;
    Attempt(WatchUrl(video_.id));
    ASSERT_TRUE(attempt_.Worker.expired());
    attempt_.Button1Click();
    EXPECT_TRUE(StopPressed);
    StopPressed = false;
}

// The click and key rules of the keyword box, the search button and the link.
class WindowRules : public ::testing::Test {
  protected:
    WindowRules() : view_(log_), attempt_(view_) {}

    DialogLog log_;
    RecordingView view_;
    TDownloadAttempt attempt_;
};

const std::string SearchPage = "http://www.mossgrab.example/youtubese.html?q=";

enum class Trigger { Button, Enter, OtherKey };

struct SearchCase {
    const char* name;
    bool clickFirst;
    std::string typed;  // typed after the optional click
    Trigger trigger;
    bool buttonEnabled;
    std::vector<std::string> expected;
    friend void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }
};

class KeywordSearch : public WindowRules, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(KeywordSearch, NavigatesToTheSearchPage) {
    const auto& c = GetParam();
    if (c.clickFirst)
        attempt_.edt1Click();
    view_.keywords += c.typed;
    view_.searchEnabled = c.buttonEnabled;
    switch (c.trigger) {
        case Trigger::Button:
            attempt_.btn1Click();
            break;
        case Trigger::Enter:
            attempt_.edt1KeyDown(13);
            break;
        case Trigger::OtherKey:
            attempt_.edt1KeyDown('A');
            break;
    }
    EXPECT_EQ(view_.navigated, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeywordSearch,
    ::testing::Values(
        SearchCase{"ButtonAfterTyping", true, "cats", Trigger::Button, true, {SearchPage + "cats"}},
        SearchCase{"EnterSearchesLikeTheButton",
                   true,
                   "cats",
                   Trigger::Enter,
                   true,
                   {SearchPage + "cats"}},
        SearchCase{
            "EnterWhileButtonDisabled", true, "cats", Trigger::Enter, false, {SearchPage + "cats"}},
        SearchCase{"OtherKeysDoNothing", true, "cats", Trigger::OtherKey, true, {}},
        SearchCase{"HintSearchedWhenNeverClicked",
                   false,
                   "",
                   Trigger::Button,
                   true,
                   {SearchPage + "Type Keywords Here"}},
        SearchCase{"EmptyBoxDoesNothing", true, "", Trigger::Button, true, {}},
        SearchCase{"EmptyBoxEnterDoesNothing", true, "", Trigger::Enter, true, {}},
        SearchCase{"SpacesAndAmpersandUnescaped",
                   true,
                   " cats & dogs ",
                   Trigger::Enter,
                   true,
                   {SearchPage + " cats & dogs "}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowRules, ClickClearsOnlyTheHint) {
    attempt_.edt1Click();
    EXPECT_EQ(view_.keywords, "");
    view_.keywords = "my words";
    attempt_.edt1Click();
    EXPECT_EQ(view_.keywords, "my words");
    view_.keywords = "Type Keywords Here ";
    attempt_.edt1Click();
    EXPECT_EQ(view_.keywords, "Type Keywords Here ") << "only the hint exactly";
}

TEST_F(WindowRules, LinkLabelOpensTheHomePage) {
    attempt_.Label1Click();
    EXPECT_EQ(log_.opened, std::vector<std::string>{"http://mossgrab.example/"});
    EXPECT_TRUE(view_.navigated.empty());
}

TEST_F(WindowRules, ShowingTheWindowOpensTheStartPage) {
    attempt_.FormShow();
    EXPECT_EQ(view_.navigated,
              std::vector<std::string>{"http://www.mossgrab.example/blankyoutube.html"});
}

TEST(AttemptCreation, LeavesTheWindowIdleAndTheSharedStateClear) {
    DroppedUrl = "left over";
    StopPressed = true;
    Downloading = true;
    DialogLog log;
    RecordingView view(log);
    TDownloadAttempt attempt(view);
    EXPECT_FALSE(view.panelShown);
    EXPECT_EQ(view.gauge, 50) << "the gauge keeps its design value until a transfer";
    EXPECT_TRUE(DroppedUrl.empty());
    EXPECT_FALSE(StopPressed);
    EXPECT_FALSE(Downloading);
    EXPECT_TRUE(attempt.AcceptsDrop());
    EXPECT_TRUE(attempt.Worker.expired());
}

}  // namespace
