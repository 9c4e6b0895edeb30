#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "downloadattempt.h"
#include "draganddropole.h"
#include "support/recordingdialogs.h"
#include "support/recordingview.h"
#include "support/testing.h"
#include "support/videoservice.h"

// What the window says when an attempt goes wrong.
extern const std::string DownloadError;
extern const std::string BadPage;
extern const std::string NoUrl;

#ifdef _WIN32
// The main window a drop sends its message to: a message-only window of the suite's thread
// that hands each message to the attempt, as the program's window procedure does.
class AttemptWindow {
  public:
    explicit AttemptWindow(std::function<void(unsigned message)> perform);
    ~AttemptWindow();
    AttemptWindow(const AttemptWindow&) = delete;
    AttemptWindow& operator=(const AttemptWindow&) = delete;

    HWND Handle() const { return window_; }

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::function<void(unsigned message)> perform_;
    HWND window_;
};
#endif

// The program-wide state (DroppedUrl, Downloading, StopPressed) as it was when the object was
// made, put back when it goes: whatever a case does to it, the next case finds it as it was.
class SharedStateAsFound {
  public:
    SharedStateAsFound();
    ~SharedStateAsFound();
    SharedStateAsFound(const SharedStateAsFound&) = delete;
    SharedStateAsFound& operator=(const SharedStateAsFound&) = delete;

  private:
    std::string droppedUrl_;
    bool downloading_;
    bool stopPressed_;
};

// The window's side of whole download attempts, against the loopback video service, which is
// the system proxy as well, shown in a recording window whose dialogs are recorded in log_.
// The drop target is wired to it as the windows wire theirs. The videos folder and the page
// file live in a temporary folder.
class WindowAttemptTest : public ::testing::Test {
  protected:
    WindowAttemptTest();
    ~WindowAttemptTest() override;

    std::string VideoPath(const std::string& id) const;
    std::string WatchUrl(const std::string& id) const;
    // Drops a link the way the drop target does and waits for the attempt to end.
    void Attempt(const std::string& link,
                 std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Waits for the running attempt's worker to be gone and its outcome handled.
    bool WaitForTheEnd(std::chrono::milliseconds limit = std::chrono::seconds(60));
    void ExpectIdle() const;
    bool AnyDownFile() const;

    SharedStateAsFound sharedState_;  // first in, last out: after the attempt has gone
    VideoService service_;
    TemporaryFolder folder_;
    std::string dir_;
    ScopedCurrentDirectory cwd_;
    ScopedProxy proxy_;
    DialogLog log_;
    RecordingView view_;
    TDownloadAttempt attempt_;
#ifdef _WIN32
    AttemptWindow mainWindow_;
#endif
    TDragAndDropOLE dropTarget_;  // on no window of its own: fed by the suites directly
    ScopedEventPump pump_;
    VideoService::Video video_;
};
