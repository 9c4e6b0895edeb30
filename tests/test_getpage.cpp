#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>

#include "getpage.h"
#include "sharedstate.h"
#include "support/requestline.h"
#include "support/testing.h"
#include "support/videoservice.h"
#include "watchpage.h"
#include "windowmessages.h"

namespace {

// Stands where the window would: keeps what the worker reports, as it reports it.
class RecordingSink : public TGetPageSink {
  public:
    void Progress(int percent) override {
        std::lock_guard lock(lock_);
        progress_.push_back(percent);
    }
    void Posted(unsigned message) override {
        std::lock_guard lock(lock_);
        messages_.push_back(message);
    }
    std::vector<unsigned> Messages() const {
        std::lock_guard lock(lock_);
        return messages_;
    }
    std::vector<int> Percentages() const {
        std::lock_guard lock(lock_);
        return progress_;
    }

  private:
    mutable std::mutex lock_;
    std::vector<unsigned> messages_;
    std::vector<int> progress_;
};

class GetPageTest : public ::testing::Test {
  protected:
    GetPageTest() : proxy_(service_.BaseUrl()) {
        StopPressed = false;
        video_.id = "vid00000001";
        video_.size = 2 * 1024 * 1024;
        service_.AddVideo(video_);
        target_ = folder_.Path() + "/" + VideoFileName(video_.id);
    }
    ~GetPageTest() override { StopPressed = false; }

    std::string Address() const {
        PlayerArguments args;
        args.VideoId = video_.id;
        args.L = video_.l;
        args.T = video_.t;
        args.Sk = video_.sk;
        return FormDownloadAddress(args);
    }

    // Starts a worker as the window does; the returned pointer expires once the run has let
    // go of the worker.
    std::weak_ptr<TGetPage> Start(int readTimeout = TGetPage::DefaultReadTimeout) {
        auto worker = std::make_shared<TGetPage>(Address(), target_, sink_, readTimeout);
        worker->Resume();
        return worker;
    }

    void RunToEnd(int readTimeout = TGetPage::DefaultReadTimeout) {
        std::weak_ptr<TGetPage> worker = Start(readTimeout);
        ASSERT_TRUE(WaitUntil([&] { return worker.expired() && !sink_->Messages().empty(); },
                              std::chrono::seconds(60)));
    }

    // The scratch files in the video's folder, whatever their number.
    std::vector<std::string> ScratchFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
            if (entry.path().extension() == ".down")
                names.push_back(entry.path().filename().string());
        return names;
    }
    bool LeftoverDownFile() const { return !ScratchFiles().empty(); }

    VideoService service_;
    ScopedProxy proxy_;
    VideoService::Video video_;
    TemporaryFolder folder_;
    std::string target_;
    std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
};

TEST_F(GetPageTest, SuccessPlacesTheServedBytesAndPostsDoneOnce) {
    WriteFile(target_, "old video");
    RunToEnd();
    EXPECT_EQ(sink_->Messages(), std::vector<unsigned>{WM_DOWNLOAD_DONE});
    EXPECT_EQ(ReadFile(target_), VideoService::SyntheticBytes(video_.size));
    EXPECT_FALSE(LeftoverDownFile());
    const std::vector<int> percentages = sink_->Percentages();
    ASSERT_FALSE(percentages.empty());
    EXPECT_EQ(percentages.back(), 100);

    // The transfer went through the system proxy with the worker's user agent.
    bool sawGetVideo = false;
    for (const auto& r : service_.Requests()) {
        if (r.target.starts_with("http://www.youtube.com/get_video?")) {
            sawGetVideo = true;
            EXPECT_EQ(r.target, Address());
            EXPECT_EQ(r.userAgent, "Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)");
        }
    }
    EXPECT_TRUE(sawGetVideo);
}

// http_proxy naming an IPv6 literal, as "http://[::1]:<port>": the worker reaches that proxy.
TEST_F(GetPageTest, ProxyNamedAsAnIpv6LiteralCarriesTheTransfer) {
    if (RunningUnderWine())
        GTEST_SKIP()
            << "Wine's WinHTTP reads a proxy's name up to its first colon: no IPv6 literal";
    std::unique_ptr<VideoService> ipv6;
    try {
        ipv6 = std::make_unique<VideoService>("::1");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    }
    ipv6->AddVideo(video_);
    ScopedProxy viaIpv6(ipv6->BaseUrl());
    RunToEnd();
    EXPECT_EQ(sink_->Messages(), std::vector<unsigned>{WM_DOWNLOAD_DONE});
    EXPECT_EQ(ReadFile(target_), VideoService::SyntheticBytes(video_.size));
    ASSERT_FALSE(ipv6->Requests().empty());
    EXPECT_EQ(ipv6->Requests().back().target, "http://www.youtube.com/videos/vid00000001.flv");
    EXPECT_TRUE(service_.Requests().empty());
}

TEST_F(GetPageTest, ReplyWithoutLengthLeavesTheGaugeAlone) {
    video_.delivery = VideoService::Delivery::WithoutLength;
    service_.AddVideo(video_);
    RunToEnd();
    EXPECT_EQ(sink_->Messages(), std::vector<unsigned>{WM_DOWNLOAD_DONE});
    EXPECT_TRUE(sink_->Percentages().empty());
    EXPECT_EQ(ReadFile(target_).size(), video_.size);
}

TEST_F(GetPageTest, LargeTransferShowsRisingPercentWithFewUpdates) {
    video_.size = 100ull * 1000 * 1000;
    service_.AddVideo(video_);
    RunToEnd();
    EXPECT_EQ(sink_->Messages(), std::vector<unsigned>{WM_DOWNLOAD_DONE});
    const std::vector<int> percentages = sink_->Percentages();
    ASSERT_FALSE(percentages.empty());
    EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end()));
    EXPECT_EQ(percentages.back(), 100);
    EXPECT_LE(percentages.size(), 101u);
    EXPECT_EQ(std::filesystem::file_size(target_), video_.size);
}

struct FailureCase {
    const char* name;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
    VideoService::Delivery delivery;
    bool wrongToken;
};

class GetPageFailures : public GetPageTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GetPageFailures, PostFailedAndKeepTheOldFile) {
    video_.delivery = GetParam().delivery;
    if (GetParam().wrongToken)
        video_.sk = "another";
    service_.AddVideo(video_);
    if (GetParam().wrongToken)
        video_.sk = "tgQ3eXH4O1k7nC2sR0mWdA";
    WriteFile(target_, "old video");
    RunToEnd(/*readTimeout=*/700);
    EXPECT_EQ(sink_->Messages(), std::vector<unsigned>{WM_DOWNLOAD_FAILED});
    EXPECT_EQ(ReadFile(target_), "old video");
    EXPECT_FALSE(LeftoverDownFile());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetPageFailures,
    ::testing::Values(FailureCase{"NotFound", VideoService::Delivery::WithLength, true},
                      FailureCase{"ServerError", VideoService::Delivery::ServerError, false},
                      FailureCase{"CutShort", VideoService::Delivery::DropMidBody, false},
                      FailureCase{"Stall", VideoService::Delivery::Stall, false}),
    [](const auto& info) { return std::string(info.param.name); });

class GetPageCutReply : public GetPageTest,
                        public ::testing::WithParamInterface<RequestLineServer::Cut> {};

// A video whose reply breaks off, chunked or not, is the download error, and nothing of it is
// left: no video placed, no .down kept.
TEST_P(GetPageCutReply, PostsFailedAndLeavesNothing) {
    RequestLineServer server([cut = GetParam()](const std::string& request) {
        return RequestLineServer::VideoCutShort(request, cut);
    });
    PointSystemProxyAt(server.BaseUrl());
    RunToEnd(/*readTimeout=*/5000);
    EXPECT_EQ(sink_->Messages(), std::vector<unsigned>{WM_DOWNLOAD_FAILED});
    EXPECT_FALSE(FileExists(target_));
    EXPECT_FALSE(LeftoverDownFile());
}

INSTANTIATE_TEST_SUITE_P(Cases, GetPageCutReply,
                         ::testing::Values(RequestLineServer::Cut::InsideAPiece,
                                           RequestLineServer::Cut::BetweenPieces),
                         [](const auto& info) { return RequestLineServer::CutName(info.param); });

TEST_F(GetPageTest, UnwritableFolderFailsWithoutTouchingAnything) {
    target_ = folder_.Path() + "/missing-folder/" + VideoFileName(video_.id);
    RunToEnd();
    EXPECT_EQ(sink_->Messages(), std::vector<unsigned>{WM_DOWNLOAD_FAILED});
    EXPECT_FALSE(FileExists(target_));
}

// Each worker's client starts with no cookies: one set for an earlier transfer is not sent.
TEST_F(GetPageTest, EachWorkerStartsWithoutCookies) {
    service_.SetPageRequiringCookie("/gated", "visitor=v1", "gated video");
    for (int run = 0; run < 2; ++run) {
        auto worker = std::make_shared<TGetPage>("http://www.youtube.com/gated", target_, sink_);
        std::weak_ptr<TGetPage> alive = worker;
        worker->Resume();
        worker.reset();
        ASSERT_TRUE(WaitUntil([&] { return alive.expired(); }));
        EXPECT_EQ(ReadFile(target_), "gated video");
    }
    std::vector<std::string> cookies;
    for (const auto& r : service_.Requests())
        cookies.push_back(r.cookie);
    // Each worker is bounced once, then sends the cookie it was given.
    EXPECT_EQ(cookies, (std::vector<std::string>{"", "visitor=v1", "", "visitor=v1"}));
}

struct EmptyReplyCase {
    const char* name;
    friend void PrintTo(const EmptyReplyCase& c, std::ostream* os) { *os << c.name; }
    const char* reply;  // the whole reply; the connection closes after it
};

class GetPageEmptyReply : public GetPageTest,
                          public ::testing::WithParamInterface<EmptyReplyCase> {};

// A reply that carries no byte of a video is a failed transfer, however it says so: the earlier
// copy stays as it was and no scratch file is left.
TEST_P(GetPageEmptyReply, FailsAndKeepsTheEarlierCopy) {
    RequestLineServer server([reply = std::string(GetParam().reply)](const std::string&) {
        return std::vector<RequestLineServer::Piece>{{std::chrono::milliseconds(0), reply}};
    });
    PointSystemProxyAt(server.BaseUrl());
    WriteFile(target_, "old video");
    RunToEnd(/*readTimeout=*/5000);
    EXPECT_EQ(sink_->Messages(), std::vector<unsigned>{WM_DOWNLOAD_FAILED});
    EXPECT_EQ(ReadFile(target_), "old video");
    EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetPageEmptyReply,
    ::testing::Values(EmptyReplyCase{"ZeroLength", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"},
                      EmptyReplyCase{"NoContent", "HTTP/1.1 204 No Content\r\n\r\n"},
                      EmptyReplyCase{"CloseBeforeTheBody",
                                     "HTTP/1.0 200 OK\r\nContent-Type: video/x-flv\r\n\r\n"},
                      EmptyReplyCase{
                          "OnlyTheLastChunk",
                          "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// What comes of the attempt after one whose complete video was kept beside the older copy.
enum class Later { Fails, IsStopped, Succeeds };
std::string LaterName(Later later) {
    return later == Later::Fails ? "Fails" : later == Later::IsStopped ? "IsStopped" : "Succeeds";
}
void PrintTo(Later later, std::ostream* os) {
    *os << LaterName(later);
}

class GetPageKeptDownload : public GetPageTest, public ::testing::WithParamInterface<Later> {};

// A download kept under the first scratch name (the user was told so, or it is all that is left
// of a run cut off) is never opened, emptied or removed by a later run: that run writes under
// the next free name, and whatever becomes of it, the kept file stays as it was.
TEST_P(GetPageKeptDownload, SurvivesALaterRun) {
    const Later later = GetParam();
    const std::string kept = TGetPage::ScratchFile(target_, 1);
    const std::string own = TGetPage::ScratchFile(target_, 2);
    EXPECT_EQ(kept, target_ + ".down");
    EXPECT_EQ(own, target_ + ".2.down");
    WriteFile(kept, "the kept video");
    WriteFile(target_, "old video");
    if (later == Later::Fails)
        video_.delivery = VideoService::Delivery::DropMidBody;
    if (later == Later::IsStopped)
        video_.delivery = VideoService::Delivery::Stall;
    service_.AddVideo(video_);

    std::weak_ptr<TGetPage> worker = Start();
    if (later == Later::IsStopped) {
        ASSERT_TRUE(WaitUntil([&] { return !sink_->Percentages().empty(); }));
        EXPECT_TRUE(FileExists(own)) << "the run writes elsewhere than expected";
        StopPressed = true;
        if (const auto running = worker.lock())
            running->DisconnectClient();
    }
    ASSERT_TRUE(WaitUntil([&] { return worker.expired() && !sink_->Messages().empty(); },
                          std::chrono::seconds(60)));
    EXPECT_EQ(
        sink_->Messages(),
        std::vector<unsigned>{later == Later::Succeeds ? WM_DOWNLOAD_DONE : WM_DOWNLOAD_FAILED});
    EXPECT_EQ(ReadFile(kept), "the kept video");
    EXPECT_EQ(ScratchFiles(), std::vector<std::string>{video_.id + ".flv.down"});
    EXPECT_EQ(ReadFile(target_), later == Later::Succeeds
                                     ? VideoService::SyntheticBytes(video_.size)
                                     : std::string("old video"));
}

INSTANTIATE_TEST_SUITE_P(Cases, GetPageKeptDownload,
                         ::testing::Values(Later::Fails, Later::IsStopped, Later::Succeeds),
                         [](const auto& info) { return LaterName(info.param); });

// Two copies of the program saving the same video a moment apart: each writes a file of its
// own, each ends with the video whole, and the video in place is whole whichever lands last.
TEST_F(GetPageTest, TwoRunsOfTheSameVideoEachEndWhole) {
    video_.size = 48 * 1024;  // about two seconds in Slow pieces, so the runs overlap
    video_.delivery = VideoService::Delivery::Slow;
    service_.AddVideo(video_);
    WriteFile(target_, "old video");
    auto secondSink = std::make_shared<RecordingSink>();
    std::weak_ptr<TGetPage> first = Start();
    ASSERT_TRUE(WaitUntil([&] { return !sink_->Percentages().empty(); }));
    auto worker = std::make_shared<TGetPage>(Address(), target_, secondSink);
    std::weak_ptr<TGetPage> second = worker;
    worker->Resume();
    worker.reset();
    ASSERT_TRUE(
        WaitUntil([&] { return first.expired() && second.expired(); }, std::chrono::seconds(60)));
    EXPECT_EQ(sink_->Messages(), std::vector<unsigned>{WM_DOWNLOAD_DONE});
    EXPECT_EQ(secondSink->Messages(), std::vector<unsigned>{WM_DOWNLOAD_DONE});
    EXPECT_EQ(ReadFile(target_), VideoService::SyntheticBytes(video_.size));
    EXPECT_FALSE(LeftoverDownFile());
}

TEST_F(GetPageTest, StopBeforeTheRunDoesNoFileWork) {
    WriteFile(target_, "old video");
    StopPressed = true;
    RunToEnd();
    EXPECT_EQ(sink_->Messages(), std::vector<unsigned>{WM_DOWNLOAD_FAILED});
    EXPECT_EQ(ReadFile(target_), "old video");
    EXPECT_FALSE(LeftoverDownFile());
    EXPECT_TRUE(service_.Requests().empty());
}

TEST_F(GetPageTest, StopMidTransferLeavesNoTraceAndTheOldFile) {
    video_.delivery = VideoService::Delivery::Stall;
    service_.AddVideo(video_);
    WriteFile(target_, "old video");
    std::weak_ptr<TGetPage> worker = Start();
    ASSERT_TRUE(WaitUntil([&] { return !sink_->Percentages().empty(); }));
    StopPressed = true;
    if (const auto running = worker.lock())
        running->DisconnectClient();
    ASSERT_TRUE(WaitUntil([&] { return worker.expired(); }, std::chrono::seconds(10)));
    EXPECT_EQ(sink_->Messages(), std::vector<unsigned>{WM_DOWNLOAD_FAILED});
    EXPECT_EQ(ReadFile(target_), "old video");
    EXPECT_FALSE(LeftoverDownFile());
}

// Stop at random moments, many of them around the end of a short transfer: each run must
// end with exactly one message, and either the complete new file or the old one.
TEST_F(GetPageTest, StopAtRandomMomentsIsAlwaysSafe) {
    video_.size = 64 * 1024;
    service_.AddVideo(video_);
    const std::string complete = VideoService::SyntheticBytes(video_.size);
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> delayMicros(0, 3000);
    for (int round = 0; round < 200; ++round) {
        StopPressed = false;
        sink_ = std::make_shared<RecordingSink>();
        WriteFile(target_, "old video");
        std::weak_ptr<TGetPage> worker = Start();
        const auto stopAt =
            std::chrono::steady_clock::now() + std::chrono::microseconds(delayMicros(random));
        while (std::chrono::steady_clock::now() < stopAt) {
        }
        // What the Stop button does: the flag, then the worker's client if it is still alive.
        StopPressed = true;
        if (const auto running = worker.lock())
            running->DisconnectClient();
        ASSERT_TRUE(WaitUntil([&] { return worker.expired() && !sink_->Messages().empty(); }))
            << "round " << round;
        const std::vector<unsigned> messages = sink_->Messages();
        ASSERT_EQ(messages.size(), 1u) << "round " << round;
        const std::string now = ReadFile(target_);
        if (messages[0] == WM_DOWNLOAD_DONE)
            EXPECT_EQ(now, complete) << "round " << round;
        else
            EXPECT_EQ(now, "old video") << "round " << round;
        EXPECT_FALSE(LeftoverDownFile()) << "round " << round;
    }
}

// The run holds the worker: nobody else needs to, and it goes when the run is over, its
// outcome its last report. The running count covers the run from Resume to its end.
TEST_F(GetPageTest, TheRunOwnsTheWorkerAndCountsWhileItRuns) {
    video_.delivery = VideoService::Delivery::Stall;
    service_.AddVideo(video_);
    auto worker = std::make_shared<TGetPage>(Address(), target_, sink_, 300);
    const std::weak_ptr<TGetPage> watch = worker;
    worker->Resume();
    EXPECT_EQ(TGetPage::RunningCount(), 1);
    worker.reset();
    EXPECT_FALSE(watch.expired()) << "the running thread holds the worker";
    ASSERT_TRUE(WaitUntil([&] { return watch.expired(); }, std::chrono::seconds(10)));
    EXPECT_EQ(sink_->Messages(), std::vector<unsigned>{WM_DOWNLOAD_FAILED});
    EXPECT_TRUE(WaitUntil([] { return TGetPage::RunningCount() == 0; }));
    EXPECT_TRUE(WaitUntil([&] { return sink_.use_count() == 1; }))
        << "the worker kept its sink after it went";
}

}  // namespace
