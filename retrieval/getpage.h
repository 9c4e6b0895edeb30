#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "fileplacing.h"

class HttpClient;

// Where a worker reports. Both calls come on the worker's own thread: whoever receives them
// hands them on to the user-interface thread and returns at once, touching no window.
class TGetPageSink {
  public:
    virtual ~TGetPageSink() = default;
    // The gauge's new percentage, only when it changes.
    virtual void Progress(int percent) = 0;
    // WM_DOWNLOAD_DONE, WM_DOWNLOAD_FAILED or WM_DOWNLOAD_NOT_PLACED: exactly once per run,
    // and the run's last word.
    virtual void Posted(unsigned message) = 0;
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

    // Performs the transfer into SaveFile's ".down" companion and puts it in place; sets
    // Success, or NotPlaced when the video arrived but could not be put in place because
    // another program held a file, or a Stop ended the wait for it.
    virtual void Download();

    // Disconnects the client of a running transfer, or makes the next one fail at once.
    // Safe from any thread for as long as the caller holds the object.
    void DisconnectClient();

    bool Success = false;
    bool NotPlaced = false;  // the complete video is kept as the ".down" file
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
