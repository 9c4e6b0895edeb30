/*
 * Gives the suites a timed wait, file helpers and scope objects that change some state in the
 * constructor and put it back in the destructor. WaitUntil runs the pumps that living
 * ScopedEventPump objects have put in one static list. ScopedProxy is built from ScopedEnvironment
 * objects and PointSystemProxyAt, with the registry saved and restored as well on Windows.
 * Environment, current directory, file-size limit and signal handling belong to the whole process,
 * so scopes over the same one must end in the reverse order of their making.
 */
#include "testing.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "proxyvariables.h"

#ifndef _WIN32
#include <csignal>
#endif

#ifdef _WIN32
#include <windows.h>
#include <wininet.h>

#include <cstring>
#endif

namespace {

// The pumps of the suite's thread, innermost last.
std::vector<const std::function<void()>*>& Pumps() {
    // Holds addresses of pump_ members, not copies. No lock guards the list, so pumps are made,
    // run and ended on one thread.
    static std::vector<const std::function<void()>*> pumps;
    return pumps;
}

}  // namespace

// The condition is tested before the deadline, so even a zero timeout gives it one check, and one
// that already holds returns without running a pump. The time is looked at only between rounds: a
// pump that takes long delays the false.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // A copy: a pump may run code that makes or ends another.
        const auto pumps = Pumps();
        for (const auto* pump : pumps)
            (*pump)();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

ScopedEventPump::ScopedEventPump(std::function<void()> pump) : pump_(std::move(pump)) {
    Pumps().push_back(&pump_);
}

ScopedEventPump::~ScopedEventPump() {
    // Erased by address, so pumps may end in any order.
    std::erase(Pumps(), &pump_);
}

TemporaryFolder::TemporaryFolder() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const auto base = std::filesystem::temp_directory_path();
    // create_directory gives false when the name is taken, so a folder that was already there is
    // not adopted and later removed; another random name is tried, up to 100 times.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = base / ("mossgrab-test-" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate.string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

TemporaryFolder::~TemporaryFolder() {
    // The error_code form keeps a failed removal from throwing out of a destructor, which would
    // end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    // An empty file inserts nothing and sets the fail state of bytes, not of in; the result is
    // then an empty string, not an error.
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // Binary mode keeps Windows from writing "\n" as "\r\n", so ReadFile gets back the same bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // Copied before Set, since changing the environment can invalidate the pointer from getenv. A
    // variable that was not there leaves previous_ empty, and the destructor then removes it.
    if (const char* old = std::getenv(name_.c_str()))
        previous_ = old;
    Set(value);
}

ScopedEnvironment::~ScopedEnvironment() {
    Set(previous_);
}

void ScopedEnvironment::Set(const std::optional<std::string>& value) const {
#ifdef _WIN32
    // An empty value removes the variable there.
    _putenv_s(name_.c_str(), value ? value->c_str() : "");
#else
    if (value)
        setenv(name_.c_str(), value->c_str(), 1);
    else
        unsetenv(name_.c_str());
#endif
}

#ifdef _WIN32

namespace {

const char* const InternetSettingsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

HKEY OpenInternetSettings() {
    HKEY key = nullptr;
    // Opens the key, or makes it where it does not exist yet. The caller closes it.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, InternetSettingsKey, 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot open the Internet settings");
    return key;
}

// ProxyEnable and ProxyServer as they are; nullopt for a value that is not there.
void ReadInternetSettings(std::optional<unsigned long>& enable,
                          std::optional<std::string>& server) {
    const HKEY key = OpenInternetSettings();
    DWORD number = 0, size = sizeof number;
    if (RegQueryValueExA(key, "ProxyEnable", nullptr, nullptr, reinterpret_cast<BYTE*>(&number),
                         &size) == ERROR_SUCCESS)
        enable = number;
    char text[1024];
    size = sizeof text;
    // size comes back as the number of bytes stored, which may or may not include an end zero;
    // strnlen stops at whichever comes first.
    if (RegQueryValueExA(key, "ProxyServer", nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                         &size) == ERROR_SUCCESS)
        server = std::string(text, strnlen(text, size));
    RegCloseKey(key);
}

// The counterpart of ReadInternetSettings: nullopt deletes the value, so one that was absent
// before a test is absent again after it.
void WriteInternetSettings(const std::optional<unsigned long>& enable,
                           const std::optional<std::string>& server) {
    const HKEY key = OpenInternetSettings();
    if (enable) {
        const DWORD number = *enable;
        RegSetValueExA(key, "ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                       sizeof number);
    } else {
        RegDeleteValueA(key, "ProxyEnable");
    }
    if (server) {
        // The length of a REG_SZ value counts its end zero, hence the 1 added.
        RegSetValueExA(key, "ProxyServer", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(server->c_str()),
                       static_cast<DWORD>(server->size() + 1));
    } else {
        RegDeleteValueA(key, "ProxyServer");
    }
    RegCloseKey(key);
    // Programs that cache the settings read them again.
    InternetSetOptionA(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
    InternetSetOptionA(nullptr, INTERNET_OPTION_REFRESH, nullptr, 0);
}

}  // namespace

void PointSystemProxyAt(const std::optional<std::string>& httpProxy) {
    if (!httpProxy) {
        // The 0 becomes an optional that holds 0, not an empty one: ProxyEnable is written as off,
        // while ProxyServer is deleted.
        WriteInternetSettings(0, std::nullopt);
        return;
    }
    // The registry names the proxy without a scheme: "host:port" or "[v6]:port".
    std::string server = *httpProxy;
    if (server.starts_with("http://"))
        server.erase(0, 7);
    if (!server.empty() && server.back() == '/')
        server.pop_back();
    WriteInternetSettings(1, server);
}

bool RunningUnderWine() {
    // Wine's ntdll exports wine_get_version and Windows' own does not. The library is already
    // loaded in every process, so a handle lookup is enough.
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

#else

bool RunningUnderWine() {
    return false;
}

void PointSystemProxyAt(const std::optional<std::string>& httpProxy) {
    if (httpProxy)
        setenv("http_proxy", httpProxy->c_str(), 1);
    else
        unsetenv("http_proxy");
}

#endif

// The variables are saved and cleared before the proxy is pointed anywhere: off Windows
// PointSystemProxyAt sets http_proxy itself, and clearing afterwards would undo that.
ScopedProxy::ScopedProxy(const std::optional<std::string>& httpProxy) {
    for (const ProxyVariable& variable : ProxyVariables) {
        variables_.push_back(std::make_unique<ScopedEnvironment>(variable.LowerCase, std::nullopt));
        variables_.push_back(std::make_unique<ScopedEnvironment>(variable.UpperCase, std::nullopt));
    }
#ifdef _WIN32
    ReadInternetSettings(previousEnable_, previousServer_);
#endif
    PointSystemProxyAt(httpProxy);
}

// The body runs before the members are destroyed, so on Windows the registry is put back first and
// the variables after it. Off Windows variables_ does all the restoring.
ScopedProxy::~ScopedProxy() {
#ifdef _WIN32
    WriteInternetSettings(previousEnable_, previousServer_);
#endif
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& path)
    : previous_(std::filesystem::current_path().string()) {
    // Throws if the folder cannot be entered; the directory is then unchanged, and there is
    // nothing to undo.
    std::filesystem::current_path(path);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

#ifndef _WIN32
ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &previous_) != 0)
        throw std::runtime_error("cannot read the file-size limit");
    struct rlimit limit = previous_;
    // Only the soft limit is lowered. The hard one stays, so Lift can raise the soft limit again
    // without privileges.
    limit.rlim_cur = bytes;
    // Ignored before the limit takes effect, so that no write can meet the limit while the signal
    // would still end the process. If setrlimit fails the handler is put back here, because no
    // destructor runs after a constructor that throws.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        std::signal(SIGXFSZ, previousHandler_);
        throw std::runtime_error("cannot set the file-size limit");
    }
    inForce_ = true;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
    Lift();
}

void ScopedFileSizeLimit::Lift() {
    if (!inForce_)
        return;
    // The reverse of the constructor's order: the limit goes first, then the signal gets its old
    // handling.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
    inForce_ = false;
}
#endif
