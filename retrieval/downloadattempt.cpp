#include "downloadattempt.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "attemptsteps.h"
#include "httpclient.h"
#include "sharedstate.h"
#include "videopaths.h"
#include "windowmessages.h"

std::string FinishedQuestion(const std::string& savePath) {
    return "Download finished. The video is saved as " + savePath +
           ". Do you want to open the folder to view the video?";
}

std::string NotPlacedMessage(const std::string& savePath, const std::string& keptFile) {
    return "The video was downloaded, but " + savePath +
           " could not be replaced: another program may be using it. The download is kept as " +
           keptFile;
}

std::string ReadOnlyMessage(const std::string& savePath, const std::string& keptFile) {
    return "The video was downloaded, but " + savePath +
           " could not be replaced: it is read-only. The download is kept as " + keptFile;
}

// The workers' reports, on their way to the window. The attempt closes it as it goes, and from
// then on nothing more reaches the window, however long a worker still runs.
class TDownloadAttempt::WindowReports final : public TGetPageSink {
  public:
    explicit WindowReports(AttemptView& view) : view_(&view) {}

    void Progress(int percent) override { Post(WM_DOWNLOAD_PROGRESS, percent); }
    void Posted(unsigned message) override { Post(message, 0); }
    void Kept(const std::string& file, KeptBecause why) override {
        std::lock_guard lock(lock_);
        keptFile_ = file;
        keptWhy_ = why;
    }

    void Close() {
        std::lock_guard lock(lock_);
        view_ = nullptr;
    }

    // What the worker that posted WM_DOWNLOAD_NOT_PLACED said it kept. Only one worker of the
    // attempt runs at a time, and the next starts once this message has been handled.
    std::pair<std::string, KeptBecause> TakeKeptDownload() {
        std::lock_guard lock(lock_);
        return {std::exchange(keptFile_, {}), keptWhy_};
    }

  private:
    void Post(unsigned message, int value) {
        std::lock_guard lock(lock_);
        if (view_)
            view_->PostToWindow(message, value);
    }

    std::mutex lock_;
    AttemptView* view_;
    std::string keptFile_;
    KeptBecause keptWhy_ = KeptBecause::Held;
};

namespace {

// Counts a box as open for as long as it is shown, however it ends.
class OpenBox {
  public:
    explicit OpenBox(int& count) : count_(count) { ++count_; }
    ~OpenBox() { --count_; }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;

  private:
    int& count_;
};

// What to tell the user when no video can be saved beside the program; nothing when one can
// (a folder the system cannot say at all keeps the way it always had).
const char* FolderProblemText(ExecutableFolder::Trouble problem) {
    switch (problem) {
        case ExecutableFolder::NotInCodePage:
            return TextFolderNotInCodePage;
        case ExecutableFolder::TooLong:
            return TextFolderTooLong;
        default:
            return nullptr;
    }
}

// Why a fetched link gives no video to save.
const char* RefusalText(AttemptOutcome::Kind refusal) {
    switch (refusal) {
        case AttemptOutcome::SavePathTooLong:
            return TextVideoPathTooLong;
        case AttemptOutcome::StreamsInPieces:
            return TextStreamsInPieces;
        default:
            return TextBadPage;
    }
}

}  // namespace

// One of the attempt's calls on the stack. The outermost, as it returns, carries out a close
// that was put off meanwhile; that is the last thing the call does, so the window may destroy
// the attempt right there.
class TDownloadAttempt::Frame {
  public:
    explicit Frame(TDownloadAttempt& attempt) : attempt_(attempt) { ++attempt_.frames_; }
    ~Frame() {
        if (--attempt_.frames_ > 0 || !attempt_.closeDeferred_)
            return;
        attempt_.closeDeferred_ = false;
        attempt_.view_.CarryOutDeferredClose();
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

  private:
    TDownloadAttempt& attempt_;
};

TDownloadAttempt::TDownloadAttempt(AttemptView& view)
    : idhtp1(std::make_unique<HttpClient>()),
      view_(view),
      reports_(std::make_shared<WindowReports>(view)) {
    SetExecutableFolder(LocateExecutableFolder());
    ConfigurePageClient(*idhtp1);
    view_.ShowProgressPanel(false);
    DroppedUrl.clear();
    StopPressed = false;
    Downloading = false;
}

TDownloadAttempt::~TDownloadAttempt() {
    // Nothing a worker reports reaches the window from here on.
    reports_->Close();
    EndTransferForGood();
}

void TDownloadAttempt::EndTransferForGood() {
    // The window goes, and the program with it: a transfer still running is stopped as Stop
    // stops it, and waited for, so that its partial ".down" is gone before the process ends
    // rather than left half-written by a thread the exit cuts off. Stop ends a transfer within
    // a second whatever the network does; the patience only keeps a worker that never answers
    // from holding the exit up for ever.
    constexpr auto patience = std::chrono::seconds(5);
    if (!Worker.expired()) {
        Button1Click();
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!Worker.expired() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!Worker.expired())
            return;  // still running: it reads StopPressed, which must stay set
    }
    // No attempt runs any more: the program-wide state is idle again.
    StopPressed = false;
    Downloading = false;
}

void TDownloadAttempt::Perform(unsigned message, int value) {
    const Frame frame(*this);
    switch (message) {
        case WM_START_DOWNLOAD:
            WMStartDownload();
            break;
        case WM_DOWNLOAD_DONE:
            WMDownloadDone();
            break;
        case WM_DOWNLOAD_FAILED:
            WMDownloadFailed();
            break;
        case WM_DOWNLOAD_NOT_PLACED:
            WMDownloadNotPlaced();
            break;
        case WM_DOWNLOAD_PROGRESS:
            if (transferring_)
                view_.SetGauge(value);
            break;
        default:
            break;
    }
}

bool TDownloadAttempt::AcceptsDrop() const {
    return !Downloading && !MessageBoxOpen() && !sessionEnded_;
}

bool TDownloadAttempt::CloseAsked() {
    // Handling the window's messages (in ProcessMessages, under a box) may have brought a
    // close or the session's end: the window is about to go, so the attempt fetches nothing
    // and starts no worker.
    if (!closeDeferred_ && !sessionEnded_)
        return false;
    BackToIdle();
    return true;
}

bool TDownloadAttempt::DeferClose() {
    if (frames_ == 0)
        return false;
    closeDeferred_ = true;
    return true;
}

void TDownloadAttempt::EndSession() {
    sessionEnded_ = true;
    reports_->Close();
    EndTransferForGood();
}

void TDownloadAttempt::Say(const std::string& text) {
    OpenBox open(openBoxes_);
    view_.ShowMessage(text);
}

bool TDownloadAttempt::Ask(const std::string& text, const std::string& caption) {
    OpenBox open(openBoxes_);
    return view_.AskYesNo(text, caption);
}

void TDownloadAttempt::WMStartDownload() {
    const Frame frame(*this);
    // The drop target and the paste already refuse; this keeps any other sender out too.
    if (!AcceptsDrop())
        return;
    StartDownload();
}

void TDownloadAttempt::StartDownload() {
    const Frame frame(*this);
    view_.ProcessMessages();
    if (CloseAsked())
        return;
    // Where no video can be saved, say why before anything is fetched: the worker would only
    // fail to make its file, and the user would be told to check the connection.
    if (const char* problem = FolderProblemText(folderProblem_)) {
        Say(problem);
        BackToIdle();
        return;
    }
    EnsureVideosFolder(exeDir_);
    if (!MentionsHttp(DroppedUrl)) {
        Say(TextNoUrl);
        if (CloseAsked())
            return;
    }

    Downloading = true;
    view_.SetGauge(0);
    view_.EnableSearchButton(false);
    const AttemptOutcome outcome = FetchWatchPage(*idhtp1, DroppedUrl, exeDir_);
    if (outcome.Result == AttemptOutcome::FetchFailed) {
        Say(TextDownloadError);
        BackToIdle();
        return;
    }
    view_.EnableSearchButton(true);
    if (outcome.Result != AttemptOutcome::PageFetched) {
        Say(RefusalText(outcome.Result));
        BackToIdle();
        return;
    }

    auto worker = std::make_shared<TGetPage>(outcome.DownloadAddress, outcome.SavePath, reports_,
                                             transferReadTimeout_, placingPatience_);
    worker->Referer = outcome.Referer;
    Worker = worker;
    SavePath = outcome.SavePath;
    transferring_ = true;
    worker->Resume();
    view_.ShowProgressPanel(true);
}

void TDownloadAttempt::WMDownloadDone() {
    const Frame frame(*this);
    // Only the running attempt's worker has anything to say.
    if (!transferring_)
        return;
    transferring_ = false;
    if (Ask(FinishedQuestion(SavePath), CaptionFinished))
        view_.ShellOpen(VideosFolderToOpen(exeDir_));
    BackToIdle();
}

void TDownloadAttempt::WMDownloadFailed() {
    TransferFailed(TextDownloadError);
}

void TDownloadAttempt::WMDownloadNotPlaced() {
    const auto [kept, why] = reports_->TakeKeptDownload();
    // Named as the worker made it: an earlier kept download may have taken the first name.
    const std::string keptFile = kept.empty() ? SavePath + DownloadSuffix : kept;
    TransferFailed(why == KeptBecause::ReadOnly ? ReadOnlyMessage(SavePath, keptFile)
                                                : NotPlacedMessage(SavePath, keptFile));
}

void TDownloadAttempt::TransferFailed(const std::string& text) {
    const Frame frame(*this);
    if (!transferring_)
        return;
    transferring_ = false;
    // A stopped transfer fails silently.
    if (!StopPressed)
        Say(text);
    BackToIdle();
}

void TDownloadAttempt::Button1Click() {
    StopPressed = true;
    try {
        // Held for the length of the call, so the worker and its client cannot go under it;
        // once the worker has gone there is nothing to stop.
        if (const std::shared_ptr<TGetPage> worker = Worker.lock())
            worker->DisconnectClient();
    } catch (...) {
        // Nothing to tell the user about a failed stop.
    }
}

void TDownloadAttempt::BackToIdle() {
    view_.ShowProgressPanel(false);
    view_.EnableSearchButton(true);
    StopPressed = false;
    Downloading = false;
    transferring_ = false;
}

void TDownloadAttempt::FormShow() {
    view_.Navigate(std::string("http://") + PublisherHost + "/blankyoutube.html");
}

void TDownloadAttempt::btn1Click() {
    // The keywords go as typed: no trimming, no escaping.
    const std::string keywords = view_.KeywordText();
    if (keywords.empty())
        return;
    view_.Navigate(std::string("http://") + PublisherHost + "/youtubese.html?q=" + keywords);
}

void TDownloadAttempt::edt1Click() {
    if (view_.KeywordText() == KeywordHint)
        view_.ClearKeywordText();
}

void TDownloadAttempt::edt1KeyDown(int key) {
    // Whether or not the search button is enabled; the key still goes on to the box.
    if (key == KeyEnter)
        btn1Click();
}

void TDownloadAttempt::Label1Click() {
    const Frame frame(*this);
    view_.ShellOpen(std::string("http://") + PublisherDomain + "/");
}

void TDownloadAttempt::PasteLink(const std::string& clipboardText) {
    const Frame frame(*this);
    // What a drop of the same text does, and refused when a drop would be.
    if (!AcceptsDrop())
        return;
    const std::string text(clipboardText.c_str());  // a drop's text ends at its first zero byte
    if (text.empty())
        return;
    DroppedUrl = text;
    WMStartDownload();
}

bool PostedMessages::Post(unsigned message, int value) {
    std::lock_guard lock(lock_);
    const bool wasEmpty = posted_.empty();
    posted_.emplace_back(message, value);
    return wasEmpty;
}

void PostedMessages::DeliverTo(TDownloadAttempt* attempt) {
    std::deque<std::pair<unsigned, int>> due;
    {
        std::lock_guard lock(lock_);
        due.swap(posted_);
    }
    for (const auto& [message, value] : due) {
        if (attempt)
            attempt->Perform(message, value);
    }
}
