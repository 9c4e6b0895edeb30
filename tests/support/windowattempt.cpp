#include "support/windowattempt.h"

#include <QFrame>
#include <QToolButton>

#include <filesystem>

#include "sharedstate.h"
#include "windowmessages.h"

const std::string DownloadError = "Download error, please check your internet connection and retry";
const std::string BadPage = "The YouTube URL is not correct, Please Retype URL";
const std::string NoUrl = "Please type URL correctly";

WindowAttemptTest::WindowAttemptTest()
    : dir_(folder_.path().toStdString() + "/"),
      cwd_(folder_.path().toStdString()),
      proxy_(service_.BaseUrl()) {
    form_.SetDialogs(std::make_unique<RecordingDialogs>(log_));
    form_.SetExecutableDirectory(dir_);
}

WindowAttemptTest::~WindowAttemptTest() {
    // No worker may outlive the service and the folder it writes to.
    WaitUntil([this] { return form_.Worker.isNull(); });
}

std::string WindowAttemptTest::VideoPath(const std::string& id) const {
    return dir_ + "My Videos/" + id + ".flv";
}

std::string WindowAttemptTest::WatchUrl(const std::string& id) const {
    return service_.BaseUrl() + "/watch?v=" + id;
}

void WindowAttemptTest::Attempt(const std::string& link, std::chrono::milliseconds limit) {
    DroppedUrl = link;
    form_.Perform(WM_START_DOWNLOAD);
    ASSERT_TRUE(WaitUntil([this] { return !Downloading && form_.Worker.isNull(); }, limit));
}

void WindowAttemptTest::ExpectIdle() const {
    EXPECT_FALSE(Downloading);
    EXPECT_FALSE(StopPressed);
    EXPECT_TRUE(form_.pnl1->isHidden());
    EXPECT_TRUE(form_.btn1->isEnabled());
}

bool WindowAttemptTest::AnyDownFile() const {
    if (!std::filesystem::exists(dir_ + "My Videos"))
        return false;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ + "My Videos"))
        if (entry.path().extension() == ".down")
            return true;
    return false;
}
