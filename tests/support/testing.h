#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

// Small helpers shared by the suites. No toolkit here: the core's suites run without one.

// Runs the event pumps (see ScopedEventPump) until the condition holds or the time is up;
// true if it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

// Something WaitUntil runs between its checks, for the life of the object: a window's event
// loop (Qt's, for the suites with widgets) or a recording window's queue.
class ScopedEventPump {
  public:
    explicit ScopedEventPump(std::function<void()> pump);
    ~ScopedEventPump();
    ScopedEventPump(const ScopedEventPump&) = delete;
    ScopedEventPump& operator=(const ScopedEventPump&) = delete;

  private:
    std::function<void()> pump_;
};

// A new empty folder under the system's temporary folder, removed with everything in it
// when the object goes.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Without a trailing separator.
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// Sets (or, with nullopt, removes) an environment variable for the life of the object.
class ScopedEnvironment {
  public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    void Set(const std::optional<std::string>& value) const;

    std::string name_;
    std::optional<std::string> previous_;
};

// The system's proxy for the life of the object: the given address ("http://host:port"), or
// none. Off Windows that is every proxy variable cleared and http_proxy set when an address is
// given; on Windows, the Internet settings in the registry (with the variables cleared too, as
// Wine falls back on them).
class ScopedProxy {
  public:
    explicit ScopedProxy(const std::optional<std::string>& httpProxy);
    ~ScopedProxy();
    ScopedProxy(const ScopedProxy&) = delete;
    ScopedProxy& operator=(const ScopedProxy&) = delete;

  private:
    std::vector<std::unique_ptr<ScopedEnvironment>> variables_;
#ifdef _WIN32
    std::optional<unsigned long> previousEnable_;
    std::optional<std::string> previousServer_;
#endif
};

// Points the system's proxy elsewhere (or nowhere) until the ScopedProxy in force ends.
void PointSystemProxyAt(const std::optional<std::string>& httpProxy);

// Whether the suite runs under Wine rather than Windows itself (false off Windows).
bool RunningUnderWine();

// Makes a folder the current directory for the life of the object.
class ScopedCurrentDirectory {
  public:
    explicit ScopedCurrentDirectory(const std::string& path);
    ~ScopedCurrentDirectory();
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

  private:
    std::string previous_;
};

#ifndef _WIN32
// A file-size limit on this process, a full disk as the code under test meets it (a write past
// it fails with EFBIG; SIGXFSZ, which would end the process, is ignored meanwhile), until Lift
// or the end of the object. Lift it before asserting on what happened under it: a failing
// assertion's report is a write too, and into a log file already past the limit it is lost,
// leaving a bare "[  FAILED  ]" with no reason.
class ScopedFileSizeLimit {
  public:
    explicit ScopedFileSizeLimit(rlim_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

    // The limit and the signal's handling as they were; once is enough, more do nothing.
    void Lift();

  private:
    struct rlimit previous_ {};
    void (*previousHandler_)(int) = nullptr;
    bool inForce_ = false;
};
#endif
