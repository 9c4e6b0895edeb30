#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "attemptsteps.h"
#include "sharedstate.h"
#include "support/windowattempt.h"
#include "windowmessages.h"

// Whatever a dropped link leads to, the page fetch on the window's thread ends in bounded time
// and leaves the page file small: the window is never "Not Responding" for long.

namespace {

using Clock = std::chrono::steady_clock;

class PageBoundsTest;

struct PageBoundCase {
    const char* name;
    friend void PrintTo(const PageBoundCase& c, std::ostream* os) { *os << c.name; }
    // Arranges the link's reply and gives the dropped link.
    std::function<std::string(PageBoundsTest&)> arrange;
    std::vector<std::string> messages;
    bool saved;  // the video is saved in the end
};

class PageBoundsTest : public WindowAttemptTest,
                       public ::testing::WithParamInterface<PageBoundCase> {
  public:
    PageBoundsTest() {
        video_.id = "boundedPage";
        video_.size = 64 * 1024;
        service_.AddVideo(video_);
    }
    std::string Link(const std::string& path) const { return service_.BaseUrl() + path; }
    VideoService& Service() { return service_; }
    const VideoService::Video& Video() const { return video_; }
};

TEST_P(PageBoundsTest, TheWindowIsBackInBoundedTime) {
    DroppedUrl = GetParam().arrange(*this);
    const auto started = Clock::now();
    attempt_.Perform(WM_START_DOWNLOAD);  // the page fetch runs here, on the window's thread
    const auto back = Clock::now() - started;
    ASSERT_TRUE(WaitForTheEnd());
    // The time limit and a loaded machine's slack; without a bound the reply goes on for ever.
    EXPECT_LT(back, std::chrono::milliseconds(PageTotalTimeout + 10000));
    EXPECT_EQ(log_.messages, GetParam().messages);
    EXPECT_EQ(log_.questions.size(), GetParam().saved ? 1u : 0u);
    EXPECT_EQ(std::filesystem::exists(VideoPath(video_.id)), GetParam().saved);
    EXPECT_LE(std::filesystem::file_size(dir_ + PageFile),
              static_cast<std::uintmax_t>(PageSizeLimit));
    EXPECT_FALSE(AnyDownFile());
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(
    Links, PageBoundsTest,
    ::testing::Values(
        PageBoundCase{"ToAnEndlessStream",
                      [](PageBoundsTest& t) {
                          t.Service().SetEndlessReply("/live", {});
                          return t.Link("/live");
                      },
                      {DownloadError},
                      false},
        // A large file that is no video: a video's is left to the worker at its headers
        // (test_pagevideoattempt), anything else is read as a page, within the limits.
        PageBoundCase{"ToALargeFile",
                      [](PageBoundsTest& t) {
                          t.Service().SetMediaFile("/archive.zip",
                                                   {"application/zip", "", std::uint64_t{1} << 30});
                          return t.Link("/archive.zip");
                      },
                      {DownloadError},
                      false},
        PageBoundCase{"ToAServerDrippingAByteASecond",
                      [](PageBoundsTest& t) {
                          t.Service().SetEndlessReply("/drip", {"", 1, std::chrono::seconds(1)});
                          return t.Link("/drip");
                      },
                      {DownloadError},
                      false},
        // The redirect's own body is cut off, and the watch page it names fetched.
        PageBoundCase{"ThroughARedirectWithAnEndlessBody",
                      [](PageBoundsTest& t) {
                          t.Service().SetEndlessReply("/short", {"/watch?v=" + t.Video().id});
                          return t.Link("/short");
                      },
                      {},
                      true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
