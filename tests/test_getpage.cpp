#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>

#include "getpage.h"
#include "sharedstate.h"
#include "support/testing.h"
#include "support/videoservice.h"
#include "watchpage.h"
#include "windowmessages.h"

namespace {

// Stands where the window would: receives the worker's messages and progress.
struct Outcome {
    std::vector<unsigned> messages;
    std::vector<int> progress;
};

class GetPageTest : public ::testing::Test {
  protected:
    GetPageTest() : proxy_(service_.BaseUrl()) {
        StopPressed = false;
        video_.id = "vid00000001";
        video_.size = 2 * 1024 * 1024;
        service_.AddVideo(video_);
        target_ = folder_.path().toStdString() + "/" + VideoFileName(video_.id);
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

    // Starts a worker as the window does; the returned pointer goes null when it deleted itself.
    QPointer<TGetPage> Start(int readTimeout = TGetPage::DefaultReadTimeout) {
        auto* worker = new TGetPage(Address(), target_, readTimeout);
        QObject::connect(
            worker, &TGetPage::MessagePosted, &receiver_,
            [this](unsigned m) { outcome_.messages.push_back(m); }, Qt::QueuedConnection);
        QObject::connect(
            worker, &TGetPage::ProgressChanged, &receiver_,
            [this](int p) { outcome_.progress.push_back(p); }, Qt::QueuedConnection);
        worker->Resume();
        return worker;
    }

    void RunToEnd(int readTimeout = TGetPage::DefaultReadTimeout) {
        QPointer<TGetPage> worker = Start(readTimeout);
        ASSERT_TRUE(WaitUntil([&] { return worker.isNull() && !outcome_.messages.empty(); },
                              std::chrono::seconds(60)));
    }

    bool LeftoverDownFile() const { return FileExists(target_ + ".down"); }

    VideoService service_;
    ScopedProxy proxy_;
    VideoService::Video video_;
    QTemporaryDir folder_;
    std::string target_;
    QObject receiver_;
    Outcome outcome_;
};

TEST_F(GetPageTest, SuccessPlacesTheServedBytesAndPostsDoneOnce) {
    WriteFile(target_, "old video");
    RunToEnd();
    EXPECT_EQ(outcome_.messages, std::vector<unsigned>{WM_DOWNLOAD_DONE});
    EXPECT_EQ(ReadFile(target_), VideoService::SyntheticBytes(video_.size));
    EXPECT_FALSE(LeftoverDownFile());
    ASSERT_FALSE(outcome_.progress.empty());
    EXPECT_EQ(outcome_.progress.back(), 100);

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
    std::unique_ptr<VideoService> ipv6;
    try {
        ipv6 = std::make_unique<VideoService>("::1");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    }
    ipv6->AddVideo(video_);
    ScopedProxy viaIpv6(ipv6->BaseUrl());
    RunToEnd();
    EXPECT_EQ(outcome_.messages, std::vector<unsigned>{WM_DOWNLOAD_DONE});
    EXPECT_EQ(ReadFile(target_), VideoService::SyntheticBytes(video_.size));
    ASSERT_FALSE(ipv6->Requests().empty());
    EXPECT_EQ(ipv6->Requests().back().target, "http://www.youtube.com/videos/vid00000001.flv");
    EXPECT_TRUE(service_.Requests().empty());
}

TEST_F(GetPageTest, ReplyWithoutLengthLeavesTheGaugeAlone) {
    video_.delivery = VideoService::Delivery::WithoutLength;
    service_.AddVideo(video_);
    RunToEnd();
    EXPECT_EQ(outcome_.messages, std::vector<unsigned>{WM_DOWNLOAD_DONE});
    EXPECT_TRUE(outcome_.progress.empty());
    EXPECT_EQ(ReadFile(target_).size(), video_.size);
}

TEST_F(GetPageTest, LargeTransferShowsRisingPercentWithFewUpdates) {
    video_.size = 100ull * 1000 * 1000;
    service_.AddVideo(video_);
    RunToEnd();
    EXPECT_EQ(outcome_.messages, std::vector<unsigned>{WM_DOWNLOAD_DONE});
    ASSERT_FALSE(outcome_.progress.empty());
    EXPECT_TRUE(std::is_sorted(outcome_.progress.begin(), outcome_.progress.end()));
    EXPECT_EQ(outcome_.progress.back(), 100);
    EXPECT_LE(outcome_.progress.size(), 101u);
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
    EXPECT_EQ(outcome_.messages, std::vector<unsigned>{WM_DOWNLOAD_FAILED});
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

TEST_F(GetPageTest, UnwritableFolderFailsWithoutTouchingAnything) {
    target_ = folder_.path().toStdString() + "/missing-folder/" + VideoFileName(video_.id);
    RunToEnd();
    EXPECT_EQ(outcome_.messages, std::vector<unsigned>{WM_DOWNLOAD_FAILED});
    EXPECT_FALSE(FileExists(target_));
}

// Each worker's client starts with no cookies: one set for an earlier transfer is not sent.
TEST_F(GetPageTest, EachWorkerStartsWithoutCookies) {
    service_.SetPageRequiringCookie("/gated", "visitor=v1", "gated video");
    for (int run = 0; run < 2; ++run) {
        auto* worker = new TGetPage("http://www.youtube.com/gated", target_);
        QPointer<TGetPage> alive = worker;
        worker->Resume();
        ASSERT_TRUE(WaitUntil([&] { return alive.isNull(); }));
        EXPECT_EQ(ReadFile(target_), "gated video");
    }
    std::vector<std::string> cookies;
    for (const auto& r : service_.Requests())
        cookies.push_back(r.cookie);
    // Each worker is bounced once, then sends the cookie it was given.
    EXPECT_EQ(cookies, (std::vector<std::string>{"", "visitor=v1", "", "visitor=v1"}));
}

TEST_F(GetPageTest, StaleDownFileIsOverwrittenThenCleaned) {
    WriteFile(target_ + ".down", "left from a crash");
    RunToEnd();
    EXPECT_EQ(outcome_.messages, std::vector<unsigned>{WM_DOWNLOAD_DONE});
    EXPECT_EQ(ReadFile(target_).size(), video_.size);
    EXPECT_FALSE(LeftoverDownFile());
}

TEST_F(GetPageTest, StopBeforeTheRunDoesNoFileWork) {
    WriteFile(target_, "old video");
    StopPressed = true;
    RunToEnd();
    EXPECT_EQ(outcome_.messages, std::vector<unsigned>{WM_DOWNLOAD_FAILED});
    EXPECT_EQ(ReadFile(target_), "old video");
    EXPECT_FALSE(LeftoverDownFile());
    EXPECT_TRUE(service_.Requests().empty());
}

TEST_F(GetPageTest, StopMidTransferLeavesNoTraceAndTheOldFile) {
    video_.delivery = VideoService::Delivery::Stall;
    service_.AddVideo(video_);
    WriteFile(target_, "old video");
    QPointer<TGetPage> worker = Start();
    ASSERT_TRUE(WaitUntil([&] { return !outcome_.progress.empty(); }));
    StopPressed = true;
    worker->DisconnectClient();
    ASSERT_TRUE(WaitUntil([&] { return worker.isNull(); }, std::chrono::seconds(10)));
    EXPECT_EQ(outcome_.messages, std::vector<unsigned>{WM_DOWNLOAD_FAILED});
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
        outcome_ = {};
        WriteFile(target_, "old video");
        QPointer<TGetPage> worker = Start();
        const auto stopAt =
            std::chrono::steady_clock::now() + std::chrono::microseconds(delayMicros(random));
        while (std::chrono::steady_clock::now() < stopAt) {
        }
        // What the Stop button does: the flag, then the worker's client if it is still alive.
        StopPressed = true;
        if (worker)
            worker->DisconnectClient();
        ASSERT_TRUE(WaitUntil([&] { return worker.isNull() && !outcome_.messages.empty(); }))
            << "round " << round;
        ASSERT_EQ(outcome_.messages.size(), 1u) << "round " << round;
        const std::string now = ReadFile(target_);
        if (outcome_.messages[0] == WM_DOWNLOAD_DONE)
            EXPECT_EQ(now, complete) << "round " << round;
        else
            EXPECT_EQ(now, "old video") << "round " << round;
        EXPECT_FALSE(LeftoverDownFile()) << "round " << round;
    }
}

}  // namespace
