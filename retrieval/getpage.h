#pragma once

#include <QThread>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class HttpClient;

// Fetches one video into a file on its own thread. Created suspended with everything it
// needs; the window connects MessagePosted and ProgressChanged, then calls Resume. The object
// deletes itself after its run; keep only a QPointer to it.
class TGetPage : public QThread {
    Q_OBJECT
  public:
    static constexpr int DefaultReadTimeout = 60000;

    TGetPage(std::string url, std::string saveFile, int readTimeout = DefaultReadTimeout);
    ~TGetPage() override;

    void Resume() { start(); }

    // How many workers are between the start and the end of their run, on any thread.
    static int RunningCount() { return running_.load(); }

    // The download address and the final file path, fixed at creation.
    const std::string URL;
    const std::string SaveFile;

    // Performs the transfer into SaveFile's ".down" companion and puts it in place; sets Success.
    virtual void Download();

    // Disconnects the client of a running transfer, or makes the next one fail at once.
    // Safe to call from the UI thread at any moment while the worker object is alive.
    void DisconnectClient();

    bool Success = false;
    // The run's own copies of URL and SaveFile, taken as it begins; Download reads these.
    std::string FURL;
    std::string FSaveFile;

  Q_SIGNALS:
    // A window message for the main window (WM_DOWNLOAD_DONE or WM_DOWNLOAD_FAILED), exactly
    // once per run. It is emitted on the worker's thread: connect it queued, or to a call that
    // is safe from any thread (on Windows, PostMessageA to the window's handle).
    void MessagePosted(unsigned message);
    // The gauge's new percentage, emitted only when it changes.
    void ProgressChanged(int percent);

  protected:
    void run() override;
    virtual void Execute();

    void DoWorkBegin(std::int64_t expected);
    void DoWork(std::int64_t count);

    std::string GetProxy();
    void GetProxyFor(const std::string& scheme, std::string& host, int& port);

  private:
    std::mutex httpLock_;        // guards HTTP against Stop on the UI thread
    HttpClient* HTTP = nullptr;  // set only while a transfer is prepared or runs
    std::int64_t WorkMax = 0;
    int lastPercent_ = -1;
    int readTimeout_;
    // Released by the worker's thread as it finishes, acquired by the destructor, so the
    // hand-over of the object to the deleting thread is visible to thread checkers too.
    std::atomic<bool> runEnded_{false};
    static std::atomic<int> running_;
};
