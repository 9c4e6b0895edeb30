#include "fileplacing.h"

#ifdef _WIN32

#include <windows.h>

#include <thread>

// The 8-bit calls, so that a path in the system code page means the file it names.

namespace {

// A player or a virus scanner that has the old file open without letting others delete it
// makes the replacing move fail with one of these until it lets go.
bool HeldByAnotherProgram(DWORD error, const std::string& target) {
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
        error != ERROR_LOCK_VIOLATION)
        return false;
    // A folder of that name denies access as well, and waiting does not change it.
    const DWORD attributes = GetFileAttributesA(target.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

Placing PlaceFile(const std::string& source, const std::string& target,
                  std::chrono::milliseconds patience, const std::function<bool()>& giveUp) {
    constexpr std::chrono::milliseconds pause{250};
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
            return Placing::Placed;
        if (!HeldByAnotherProgram(GetLastError(), target))
            return Placing::Failed;
        if (std::chrono::steady_clock::now() + pause > deadline || (giveUp && giveUp()))
            return Placing::Held;
        std::this_thread::sleep_for(pause);
    }
}

bool RemoveFile(const std::string& path) {
    return DeleteFileA(path.c_str()) != 0;
}

bool MakeFolder(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr))
        return true;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

#else

#include <filesystem>
#include <system_error>

// No file here is ever held against a rename: Placing::Held does not happen.
Placing PlaceFile(const std::string& source, const std::string& target, std::chrono::milliseconds,
                  const std::function<bool()>&) {
    std::error_code error;
    std::filesystem::rename(source, target, error);
    return error ? Placing::Failed : Placing::Placed;
}

bool RemoveFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::remove(path, error);
}

bool MakeFolder(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return true;
    return std::filesystem::create_directory(path, error);
}

#endif
