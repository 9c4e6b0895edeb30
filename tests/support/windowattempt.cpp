/*
 * Drives download attempts from tests by window messages, against a local service and a folder of
 * the test's own. On Windows the messages reach the attempt through a hidden window; elsewhere the
 * drop target calls it directly. Link, running and stop flags are globals shared with the program,
 * so one class saves them and puts them back. A test starts an attempt, waits until the flag is
 * down and the worker gone, then checks the view and the files.
 */
#include "support/windowattempt.h"

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "sharedstate.h"
#include "videopaths.h"
#include "windowmessages.h"

// Written out here, not taken from the attempt: a slip in its texts must show.
const std::string DownloadError = "Download error, please check your internet connection and retry";
const std::string BadPage = "The YouTube URL is not correct, Please Retype URL";
const std::string NoUrl = "Please type URL correctly";

#ifdef _WIN32

AttemptWindow::AttemptWindow(std::function<void(unsigned message)> perform)
    : perform_(std::move(perform)) {
    // A static, so the class is registered once per process; registering the same name again would
    // fail for the second window.
    static const wchar_t* const className = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &AttemptWindow::Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"MossgrabSuiteAttemptWindow";
        RegisterClassW(&windowClass);
        return windowClass.lpszClassName;
    }();
    // HWND_MESSAGE makes a message-only window: it is not shown and receives no broadcasts.
    window_ = CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (!window_)
        throw std::runtime_error("cannot make the attempt's window");
    // Messages sent during creation come before this and find a null pointer, which Procedure
    // passes to the default handling. The stored address means the object must stay where it is.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

AttemptWindow::~AttemptWindow() {
    DestroyWindow(window_);
}

LRESULT CALLBACK AttemptWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<AttemptWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Only the program's own range, from WM_USER up, is forwarded, and only by number: wParam and
    // lParam are dropped.
    if (self && message >= WM_USER) {
        self->perform_(message);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

#endif

SharedStateAsFound::SharedStateAsFound()
    : droppedUrl_(DroppedUrl), downloading_(Downloading), stopPressed_(StopPressed) {}

SharedStateAsFound::~SharedStateAsFound() {
    DroppedUrl = droppedUrl_;
    Downloading = downloading_;
    StopPressed = stopPressed_;
}

WindowAttemptTest::WindowAttemptTest()
    : dir_(folder_.Path() + PathSeparator),
      cwd_(folder_.Path()),
      proxy_(service_.BaseUrl()),
      view_(log_),
      attempt_(view_),
#ifdef _WIN32
      mainWindow_([this](unsigned message) { attempt_.Perform(message); }),
      dropTarget_(nullptr, mainWindow_.Handle(), [this] { return attempt_.AcceptsDrop(); }),
#else
      dropTarget_(
          nullptr, [this](unsigned message) { attempt_.Perform(message); },
          [this] { return attempt_.AcceptsDrop(); }),
#endif
      pump_([this] { view_.Pump(); }) {
    // The attempt is built on the view, so the view can learn of the attempt only once both exist.
    view_.Attach(&attempt_);
    attempt_.SetExecutableDirectory(dir_);
}

WindowAttemptTest::~WindowAttemptTest() {
    // No worker may outlive the service and the folder it writes to.
    WaitUntil([this] { return attempt_.Worker.expired(); });
}

std::string WindowAttemptTest::VideoPath(const std::string& id) const {
    return dir_ + "My Videos" + PathSeparator + id + ".flv";
}

// The id is not escaped, while the service decodes the query, so ids must need no escaping.
std::string WindowAttemptTest::WatchUrl(const std::string& id) const {
    return service_.BaseUrl() + "/watch?v=" + id;
}

void WindowAttemptTest::Attempt(const std::string& link, std::chrono::milliseconds limit) {
    // The message carries no link, so it has to be in DroppedUrl before Perform.
    DroppedUrl = link;
    attempt_.Perform(WM_START_DOWNLOAD);
    // A failed assertion returns from this function only; the calling test goes on.
    ASSERT_TRUE(WaitForTheEnd(limit));
}

bool WindowAttemptTest::WaitForTheEnd(std::chrono::milliseconds limit) {
    // Both are needed: the flag alone could be down while the worker is still finishing.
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
    // The directory iterator throws on a missing folder, and no folder means no partial file.
    if (!std::filesystem::exists(dir_ + "My Videos"))
        return false;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ + "My Videos"))
        if (entry.path().extension() == ".down")
            return true;
    return false;
}
