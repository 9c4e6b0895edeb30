#include "support/windowattempt.h"

#include <filesystem>

#include "sharedstate.h"
#include "windowmessages.h"

// Written out here, not taken from the attempt: a slip in its texts must show.
const std::string DownloadError = "Download error, please check your internet connection and retry";
const std::string BadPage = "The YouTube URL is not correct, Please Retype URL";
const std::string NoUrl = "Please type URL correctly";

WindowAttemptTest::WindowAttemptTest()
    : dir_(folder_.Path() + "/"),
      cwd_(folder_.Path()),
      proxy_(service_.BaseUrl()),
      view_(log_),
      attempt_(view_),
      dropTarget_(
          nullptr, [this](unsigned message) { attempt_.Perform(message); },
          [this] { return attempt_.AcceptsDrop(); }),
      pump_([this] { view_.Pump(); }) {
    view_.Attach(&attempt_);
    attempt_.SetExecutableDirectory(dir_);
}

WindowAttemptTest::~WindowAttemptTest() {
    // No worker may outlive the service and the folder it writes to.
    WaitUntil([this] { return attempt_.Worker.expired(); });
}

std::string WindowAttemptTest::VideoPath(const std::string& id) const {
    return dir_ + "My Videos/" + id + ".flv";
}

std::string WindowAttemptTest::WatchUrl(const std::string& id) const {
    return service_.BaseUrl() + "/watch?v=" + id;
}

void WindowAttemptTest::Attempt(const std::string& link, std::chrono::milliseconds limit) {
    DroppedUrl = link;
    attempt_.Perform(WM_START_DOWNLOAD);
    ASSERT_TRUE(WaitForTheEnd(limit));
}

bool WindowAttemptTest::WaitForTheEnd(std::chrono::milliseconds limit) {
    return WaitUntil([this] { return !Downloading && attempt_.Worker.expired(); }, limit);
}

void WindowAttemptTest::ExpectIdle() const {
    EXPECT_FALSE(Downloading);
    EXPECT_FALSE(StopPressed);
    EXPECT_FALSE(view_.panelShown);
    EXPECT_TRUE(view_.searchEnabled);
    EXPECT_TRUE(attempt_.AcceptsDrop());
}

bool WindowAttemptTest::AnyDownFile() const {
    if (!std::filesystem::exists(dir_ + "My Videos"))
        return false;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ + "My Videos"))
        if (entry.path().extension() == ".down")
            return true;
    return false;
}
