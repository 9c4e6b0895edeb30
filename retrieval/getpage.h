#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "fileplacing.h"

class HttpClient;

// Why a complete video stayed under its scratch name instead of going in place.
enum class KeptBecause {
    Held,      // another program held a file past the wait, or a Stop ended the wait
    ReadOnly,  // the older video of its name is read-only
};

// Where a worker reports. Every call comes on the worker's own thread: whoever receives them
// hands them on to the user-interface thread and returns at once, touching no window.
class TGetPageSink {
  public:
    virtual ~TGetPageSink() = default;
    // The gauge's new percentage, only when it changes.
    virtual void Progress(int percent) = 0;
    // WM_DOWNLOAD_DONE, WM_DOWNLOAD_FAILED or WM_DOWNLOAD_NOT_PLACED: exactly once per run,
    // and the run's last word.
    virtual void Posted(unsigned message) = 0;
    // Just before WM_DOWNLOAD_NOT_PLACED: the file the complete video is kept as, and why.
    virtual void Kept(const std::string& /*file*/, KeptBecause /*why*/) {}
};

// Fetches one video into a file on a thread of its own. Made suspended with everything it
// needs, then started with Resume. The running thread holds the object and lets go of it when
// the run ends, so the object goes with its run unless someone still looks at it: keep only a
// std::weak_ptr to a started worker. Nobody joins the thread: whoever must know that a run has
// ended (the attempt, as its window goes) watches that pointer expire.
class TGetPage : public std::enable_shared_from_this<TGetPage> {
  public:
    static constexpr int DefaultReadTimeout = 60000;

    // placingPatience: how long a finished video waits for a program that holds its file.
    TGetPage(std::string url, std::string saveFile, std::shared_ptr<TGetPageSink> sink,
             int readTimeout = DefaultReadTimeout,
             std::chrono::milliseconds placingPatience = DefaultPlacingPatience);
    virtual ~TGetPage() = default;
    TGetPage(const TGetPage&) = delete;
    TGetPage& operator=(const TGetPage&) = delete;

    // Starts the run, once; the object must be owned by a std::shared_ptr. When no thread can
    // be made, the run's outcome is WM_DOWNLOAD_FAILED, reported before Resume returns.
    void Resume();

    // How many workers are between Resume and the end of their run, on any thread.
    static int RunningCount() { return running_.load(); }

    // The download address and the final file path, fixed at creation.
    const std::string URL;
    const std::string SaveFile;
    // The page the video was found on, sent as the download's Referer (hosts that serve a page's
    // video only to its own page look at it); empty: none. Set before Resume.
    std::string Referer;

    // Performs the transfer into a scratch file beside SaveFile and puts it in place; sets
    // Success, or NotPlaced when the video arrived but could not be put in place because
    // another program held a file, a Stop ended the wait for it, or the older video is
    // read-only.
    virtual void Download();

    // The scratch names a video is written under, tried in this order until one is free:
    // "<SaveFile>.down", then "<SaveFile>.2.down", "<SaveFile>.3.down", ... A file that already
    // has one of them may be a download the user was told is kept, or one that another copy of
    // the program is writing: it is never opened, emptied or removed.
    static std::string ScratchFile(const std::string& saveFile, int number);
    static constexpr int ScratchNames = 100;

    // Disconnects the client of a running transfer, or makes the next one fail at once.
    // Safe from any thread for as long as the caller holds the object.
    void DisconnectClient();

    bool Success = false;
    bool NotPlaced = false;  // the complete video is kept as KeptFile
    std::string KeptFile;    // the scratch file it is kept as, when NotPlaced
    KeptBecause KeptWhy = KeptBecause::Held;
    // The run's own copies of URL and SaveFile, taken as it begins; Download reads these.
    std::string FURL;
    std::string FSaveFile;

  protected:
    // The run: no transfer after a Stop, else Download; then the outcome to the sink.
    virtual void Execute();

    void DoWorkBegin(std::int64_t expected);
    void DoWork(std::int64_t count);

    std::string GetProxy();
    void GetProxyFor(const std::string& scheme, std::string& host, int& port);

  private:
    std::shared_ptr<TGetPageSink> sink_;
    std::mutex httpLock_;        // guards HTTP against Stop on the UI thread
    HttpClient* HTTP = nullptr;  // set only while a transfer is prepared or runs
    std::int64_t WorkMax = 0;
    int lastPercent_ = -1;
    int readTimeout_;
    std::chrono::milliseconds placingPatience_;
    static std::atomic<int> running_;
};
