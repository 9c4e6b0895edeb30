#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <string>

#include "support/recordingdialogs.h"
#include "support/testing.h"
#include "support/videoservice.h"
#include "unit1.h"

// What the window says when an attempt goes wrong.
extern const std::string DownloadError;
extern const std::string BadPage;
extern const std::string NoUrl;

// A window doing whole download attempts against the loopback video service, which is the
// system proxy as well. Its videos folder and the page file live in a temporary folder, and
// its dialogs are recorded in log_.
class WindowAttemptTest : public ::testing::Test {
  protected:
    WindowAttemptTest();
    ~WindowAttemptTest() override;

    std::string VideoPath(const std::string& id) const;
    std::string WatchUrl(const std::string& id) const;
    // Drops a link the way the drop target does and waits for the attempt to end.
    void Attempt(const std::string& link,
                 std::chrono::milliseconds limit = std::chrono::seconds(60));
    void ExpectIdle() const;
    bool AnyDownFile() const;

    VideoService service_;
    QTemporaryDir folder_;
    std::string dir_;
    ScopedCurrentDirectory cwd_;
    ScopedProxy proxy_;
    DialogLog log_;
    TForm1 form_;
    VideoService::Video video_;
};
