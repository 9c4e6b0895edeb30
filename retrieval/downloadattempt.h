#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "getpage.h"
#include "videopaths.h"

class HttpClient;

// The publisher's site; a reserved example domain until the publisher has a real one.
constexpr const char* PublisherHost = "www.mossgrab.example";
constexpr const char* PublisherDomain = "mossgrab.example";
// What the keyword box shows until the user clicks it.
constexpr const char* KeywordHint = "Type Keywords Here";

// What the user is told. Each window shows these as they are.
constexpr const char* TextNoUrl = "Please type URL correctly";
constexpr const char* TextDownloadError =
    "Download error, please check your internet connection and retry";
constexpr const char* TextBadPage = "The YouTube URL is not correct, Please Retype URL";
// A link, or the only video a page names, that is a stream in pieces (a manifest): nothing to
// save as one file.
constexpr const char* TextStreamsInPieces =
    "This page streams its video in pieces, which Mossgrab cannot save. Please try another page";
constexpr const char* CaptionFinished = "Congratulation";
// Why nothing can be saved beside the program (Windows only: see ExecutableFolder).
constexpr const char* TextFolderNotInCodePage =
    "The name of the program's folder has letters outside this system's language for "
    "non-Unicode programs, so no video can be saved there. Please move the program to a folder "
    "with a plainer name and retry";
constexpr const char* TextFolderTooLong =
    "The path of the program's folder is too long for videos to be saved there. Please move "
    "the program to a folder with a shorter path and retry";
// The video's own id makes the path too long (see SavePathFits).
constexpr const char* TextVideoPathTooLong =
    "The path of the video's file is too long to be saved in the program's folder. Please move "
    "the program to a folder with a shorter path and retry";
// "Download finished. The video is saved as <path>. Do you want to open the folder ...?"
std::string FinishedQuestion(const std::string& savePath);
// The video arrived, but the older file of its name could not be replaced: held by another
// program, or read-only. keptFile is where the download is kept.
std::string NotPlacedMessage(const std::string& savePath, const std::string& keptFile);
std::string ReadOnlyMessage(const std::string& savePath, const std::string& keptFile);

// The key code of Enter, as the keyword box reports its keys to the attempt.
constexpr int KeyEnter = 13;

// What the attempt needs of its window. Each window implements it over its own controls:
// pnl1 the progress panel, g1 the gauge, btn1 the search button, edt1 the keyword box, wb1 the
// browser, and its message boxes and shell. Everything but PostToWindow is called on the
// user-interface thread.
class AttemptView {
  public:
    virtual ~AttemptView() = default;

    virtual void ShowProgressPanel(bool shown) = 0;         // pnl1
    virtual void SetGauge(int percent) = 0;                 // g1, 0 to 100
    virtual void EnableSearchButton(bool enabled) = 0;      // btn1
    virtual std::string KeywordText() const = 0;            // edt1, 8-bit
    virtual void ClearKeywordText() = 0;                    // edt1
    virtual void Navigate(const std::string& address) = 0;  // wb1
    // A modal box with the text and OK, captioned with the application title.
    virtual void ShowMessage(const std::string& text) = 0;
    // A modal Yes/No question under the caption; true for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    // The shell's "open": a folder in the file manager, an address in the default browser.
    virtual void ShellOpen(const std::string& target) = 0;
    // Lets the window handle the messages waiting for it.
    virtual void ProcessMessages() = 0;
    // Called on the worker's thread: queue the message for the user-interface thread and
    // return at once (a queued call; on Windows PostMessageA to the window's handle). There
    // the window passes it to TDownloadAttempt::Perform. Not called any more once the attempt
    // object is destroyed.
    virtual void PostToWindow(unsigned message, int value) = 0;
    // A close the window put off (TDownloadAttempt::DeferClose) is due: the attempt's last
    // frame is returning and does nothing after this call, so the window may go at once.
    virtual void CarryOutDeferredClose() = 0;
};

// The window's side of download attempts, written once for every window: StartDownload and
// its three window messages, Stop, the way back to idle, the texts, and the rules for clicks,
// keys and pastes. The window creates one when it is created (which puts it in the idle state
// and clears the program-wide state) and destroys it first when it goes; destroying it stops
// a running transfer and waits until its worker has removed the ".down" file.
class TDownloadAttempt {
  public:
    explicit TDownloadAttempt(AttemptView& view);
    ~TDownloadAttempt();
    TDownloadAttempt(const TDownloadAttempt&) = delete;
    TDownloadAttempt& operator=(const TDownloadAttempt&) = delete;

    // A window message: WM_START_DOWNLOAD (sent: handled before Perform returns),
    // WM_DOWNLOAD_DONE, WM_DOWNLOAD_FAILED and WM_DOWNLOAD_NOT_PLACED (the worker's outcome),
    // WM_DOWNLOAD_PROGRESS
    // (value is the gauge's percentage). Anything else is ignored.
    void Perform(unsigned message, int value = 0);

    void WMStartDownload();
    void StartDownload();
    void WMDownloadDone();
    void WMDownloadFailed();
    void WMDownloadNotPlaced();
    void Button1Click();  // Stop
    void BackToIdle();

    void FormShow();            // the start page
    void btn1Click();           // search for the keyword box's text
    void edt1Click();           // a click in the keyword box clears the hint
    void edt1KeyDown(int key);  // Enter (KeyEnter) searches as btn1 does
    void Label1Click();         // the publisher's home page in the default browser
    // Ctrl+V on the picture: the clipboard's text, as if it had been dropped.
    void PasteLink(const std::string& clipboardText);

    // Whether a drop (or a paste) may start an attempt now: not while one runs, and not while
    // one of the attempt's message boxes is open, which would start a second attempt inside
    // the first.
    bool AcceptsDrop() const;
    bool MessageBoxOpen() const { return openBoxes_ > 0; }

    // A window must outlive every frame of the attempt on the stack: a box of it, its page
    // fetch, the ProcessMessages of a drop or a paste. Asked to close meanwhile, the window
    // calls DeferClose: true means the close is remembered and the attempt calls
    // AttemptView::CarryOutDeferredClose once its last frame returns; false means nothing of the
    // attempt is on the stack, so the window may close now.
    bool DeferClose();

    // The user's session ends (Windows' WM_ENDSESSION, a log-out on Linux) and the process
    // with it, with no close: a running transfer is stopped and waited for until its ".down"
    // is gone, as the attempt's end does, but the attempt stays, since one of its boxes may be
    // on the stack. From then on nothing a worker reports reaches the window, no drop or paste
    // is taken, and whatever of the attempt is on the stack fetches nothing and starts no
    // worker.
    void EndSession();

    // The folder the videos folder is made in, with its trailing separator. The executable's
    // folder by default; tests point it into their temporary folder, or give a folder that
    // cannot be used.
    void SetExecutableDirectory(std::string directory) {
        SetExecutableFolder({std::move(directory), ExecutableFolder::None});
    }
    void SetExecutableFolder(ExecutableFolder folder) {
        exeDir_ = std::move(folder.Directory);
        folderProblem_ = folder.Problem;
    }
    const std::string& ExecutableDirectoryUsed() const { return exeDir_; }
    // The worker's read time-out in milliseconds, shortened by tests that stall a server.
    void SetTransferReadTimeout(int milliseconds) { transferReadTimeout_ = milliseconds; }
    int TransferReadTimeout() const { return transferReadTimeout_; }
    // How long a finished video waits for a program that holds its file, shortened by tests
    // that hold one throughout.
    void SetPlacingPatience(std::chrono::milliseconds patience) { placingPatience_ = patience; }
    std::chrono::milliseconds PlacingPatience() const { return placingPatience_; }

    // The page-fetch client.
    std::unique_ptr<HttpClient> idhtp1;
    // The latest attempt's worker. Not owned: it goes when its run has ended.
    std::weak_ptr<TGetPage> Worker;
    // The latest attempt's video file.
    std::string SavePath;

  private:
    class WindowReports;
    class Frame;
    void Say(const std::string& text);
    // True when a close was put off meanwhile; the attempt is then back to idle and ends.
    bool CloseAsked();
    // At the window's end: a running transfer stopped, its ".down" gone, the shared state idle.
    void EndTransferForGood();
    // The worker's failure: told, unless the user stopped it, and back to idle.
    void TransferFailed(const std::string& text);
    bool Ask(const std::string& text, const std::string& caption);

    AttemptView& view_;
    std::shared_ptr<WindowReports> reports_;  // shared with every worker started here
    std::string exeDir_;
    ExecutableFolder::Trouble folderProblem_ = ExecutableFolder::None;
    int transferReadTimeout_ = TGetPage::DefaultReadTimeout;
    std::chrono::milliseconds placingPatience_ = DefaultPlacingPatience;
    int openBoxes_ = 0;
    int frames_ = 0;  // the attempt's calls on the stack that may wait for the user
    bool closeDeferred_ = false;
    bool transferring_ = false;  // a worker was started and its outcome is not yet handled
    bool sessionEnded_ = false;
};

// Messages on their way from a worker's thread to the user-interface thread, for a window whose
// event loop only wakes it up and carries nothing itself (the Qt window does; the system's
// PostMessageA needs no such help).
class PostedMessages {
  public:
    // From any thread. True when the queue was empty: the window is to be woken to deliver.
    bool Post(unsigned message, int value);
    // On the user-interface thread: everything posted so far, in order, to the attempt.
    void DeliverTo(TDownloadAttempt* attempt);

  private:
    std::mutex lock_;
    std::deque<std::pair<unsigned, int>> posted_;
};
