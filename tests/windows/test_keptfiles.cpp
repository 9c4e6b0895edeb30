// What becomes of the worker's own file where Windows keeps others from it: an older video that
// is read-only or held, a kept download beside it, a partial download another program holds.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "getpage.h"
#include "sharedstate.h"
#include "support/windowattempt.h"
#include "watchpage.h"
#include "windowmessages.h"

namespace {

// Another program with the file open for reading, sharing reading and writing but not letting
// others rename or delete it.
HANDLE Hold(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

enum class Older { ReadOnly, Held };

struct KeptCase {
    const char* name;
    friend void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }
    Older older;
    bool earlierKeptDownload;  // "<id>.flv.down" is there from an earlier attempt
};

class KeptAtTheEnd : public WindowAttemptTest, public ::testing::WithParamInterface<KeptCase> {
  protected:
    KeptAtTheEnd() {
        video_.id = "r3adOnlyVid";
        video_.size = 256 * 1024;
        service_.AddVideo(video_);
    }
    ~KeptAtTheEnd() override {
        if (holder_ != INVALID_HANDLE_VALUE)
            CloseHandle(holder_);
        // The temporary folder goes with its files.
        SetFileAttributesA(VideoPath(video_.id).c_str(), FILE_ATTRIBUTE_NORMAL);
    }

    HANDLE holder_ = INVALID_HANDLE_VALUE;
};

// The video arrived whole and the older copy cannot be replaced: the download is kept under
// the name the worker made it with, and the message names that file. A read-only older video
// is told at once: no program letting go changes it, so it is not waited for.
TEST_P(KeptAtTheEnd, NamesTheFileKept) {
    const KeptCase& c = GetParam();
    const std::string video = VideoPath(video_.id);
    std::filesystem::create_directory(dir_ + "My Videos");
    WriteFile(video, "old video");
    if (c.earlierKeptDownload)
        WriteFile(video + ".down", "the kept video");
    if (c.older == Older::ReadOnly) {
        ASSERT_TRUE(SetFileAttributesA(video.c_str(), FILE_ATTRIBUTE_READONLY));
        // Far beyond the wait below: a read-only video that were waited for fails the case.
        attempt_.SetPlacingPatience(std::chrono::minutes(5));
    } else {
        holder_ = Hold(video);
        ASSERT_NE(holder_, INVALID_HANDLE_VALUE);
        attempt_.SetPlacingPatience(std::chrono::milliseconds(500));
    }

    Attempt(WatchUrl(video_.id), std::chrono::seconds(60));

    const std::string kept = video + (c.earlierKeptDownload ? ".2.down" : ".down");
    const std::string why =
        c.older == Older::ReadOnly ? "it is read-only" : "another program may be using it";
    EXPECT_EQ(log_.messages, std::vector<std::string>{"The video was downloaded, but " + video +
                                                      " could not be replaced: " + why +
                                                      ". The download is kept as " + kept});
    EXPECT_TRUE(log_.questions.empty());
    EXPECT_EQ(ReadFile(kept), VideoService::SyntheticBytes(video_.size));
    EXPECT_EQ(ReadFile(video), "old video");
    if (c.earlierKeptDownload) {
        EXPECT_EQ(ReadFile(video + ".down"), "the kept video");
    }
    if (c.older == Older::ReadOnly) {
        EXPECT_NE(GetFileAttributesA(video.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    }
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptAtTheEnd,
    ::testing::Values(KeptCase{"ReadOnlyOlderVideo", Older::ReadOnly, false},
                      KeptCase{"ReadOnlyBesideAnEarlierKeptDownload", Older::ReadOnly, true},
                      KeptCase{"HeldBesideAnEarlierKeptDownload", Older::Held, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Keeps what a worker reports.
class OutcomeSink : public TGetPageSink {
  public:
    void Progress(int) override { progressed_ = true; }
    void Posted(unsigned message) override {
        std::lock_guard lock(lock_);
        messages_.push_back(message);
    }
    bool Progressed() const { return progressed_; }
    std::vector<unsigned> Messages() const {
        std::lock_guard lock(lock_);
        return messages_;
    }

  private:
    std::atomic<bool> progressed_{false};
    mutable std::mutex lock_;
    std::vector<unsigned> messages_;
};

enum class Ending { Stop, Failure };
void PrintTo(Ending ending, std::ostream* os) {
    *os << (ending == Ending::Stop ? "AfterAStop" : "AfterAFailure");
}

class HeldPartial : public ::testing::TestWithParam<Ending> {
  protected:
    HeldPartial() : proxy_(service_.BaseUrl()) {
        video_.id = "heldPartial";
        video_.size = 2 * 1024 * 1024;
        video_.delivery = VideoService::Delivery::Stall;
        service_.AddVideo(video_);
    }
    SharedStateAsFound sharedState_;  // Stop is pressed here
    VideoService service_;
    ScopedProxy proxy_;
    TemporaryFolder folder_;
    VideoService::Video video_;
};

// A virus scanner opens the fresh partial download and holds it for half a second after the
// transfer ended, stopped or failed: the worker keeps trying, and the partial file is gone.
TEST_P(HeldPartial, IsRemovedOnceLetGo) {
    const Ending ending = GetParam();
    const std::string video = folder_.Path() + "\\" + video_.id + ".flv";
    const std::string partial = video + ".down";
    constexpr int readTimeout = 400;
    auto sink = std::make_shared<OutcomeSink>();
    PlayerArguments args;
    args.VideoId = video_.id;
    args.L = video_.l;
    args.T = video_.t;
    args.Sk = video_.sk;
    auto worker = std::make_shared<TGetPage>(
        FormDownloadAddress(args), video, sink,
        ending == Ending::Failure ? readTimeout : TGetPage::DefaultReadTimeout);
    const std::weak_ptr<TGetPage> running = worker;
    worker->Resume();
    ASSERT_TRUE(WaitUntil([&] { return sink->Progressed(); }));
    const HANDLE holder = Hold(partial);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    if (ending == Ending::Stop) {
        StopPressed = true;
        worker->DisconnectClient();
    } else {
        // The stalled body times out meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(readTimeout));
    }
    worker.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    CloseHandle(holder);
    ASSERT_TRUE(WaitUntil([&] { return running.expired(); }, std::chrono::seconds(30)));
    EXPECT_EQ(sink->Messages(), std::vector<unsigned>{WM_DOWNLOAD_FAILED});
    EXPECT_FALSE(FileExists(partial));
    EXPECT_FALSE(FileExists(video));
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldPartial, ::testing::Values(Ending::Stop, Ending::Failure),
                         [](const auto& info) {
                             return info.param == Ending::Stop ? "AfterAStop" : "AfterAFailure";
                         });

}  // namespace
