#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Every proxy variable cleared, and http_proxy set when a proxy address is given.
class ScopedProxy {
  public:
    explicit ScopedProxy(const std::optional<std::string>& httpProxy);

  private:
    std::vector<std::unique_ptr<ScopedEnvironment>> variables_;
};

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
