#include "fileplacing.h"

#ifdef _WIN32

#include <windows.h>

#include <thread>
#include <type_traits>

// The 8-bit calls, so that a path in the system code page means the file it names.

// The header says DWORD without <windows.h>.
static_assert(std::is_same_v<DWORD, unsigned long>);

bool HeldByAnotherProgram(DWORD error, DWORD sourceAttributes, DWORD targetAttributes) {
    // A virus scanner, an indexer or a player that opened either file without letting others
    // delete it refuses the move with one of these until it lets go: Windows answers a sharing
    // violation; Wine answers one for a held source and a denied access for a held target.
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
        error != ERROR_LOCK_VIOLATION)
        return false;
    // A folder of either name denies access as well, and no wait changes that; with no source
    // there is nothing to wait for.
    const auto isFile = [](DWORD attributes) {
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    };
    // A read-only older video refuses with a denied access too, and stays read-only.
    const bool readOnlyTarget =
        isFile(targetAttributes) && (targetAttributes & FILE_ATTRIBUTE_READONLY);
    return isFile(sourceAttributes) && !readOnlyTarget &&
           (targetAttributes == INVALID_FILE_ATTRIBUTES || isFile(targetAttributes));
}

namespace {

bool ReadOnlyFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_READONLY);
}

}  // namespace

Placing PlaceFile(const std::string& source, const std::string& target,
                  std::chrono::milliseconds patience, const std::function<bool()>& giveUp) {
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds betweenTries{250};
    // Stop is looked at this often while the holder is waited for, so it answers at once.
    constexpr std::chrono::milliseconds nap{20};
    const auto deadline = Clock::now() + patience;
    for (;;) {
        // Windows refuses to replace a read-only file, whoever else holds either file; Wine
        // replaces it. Asked first, a read-only older video is kept on both.
        if (ReadOnlyFile(target))
            return Placing::ReadOnly;
        if (MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING))
            return Placing::Placed;
        const DWORD error = GetLastError();  // before any other call sets it
        if (!HeldByAnotherProgram(error, GetFileAttributesA(source.c_str()),
                                  GetFileAttributesA(target.c_str())))
            return ReadOnlyFile(target) ? Placing::ReadOnly : Placing::Failed;
        const auto nextTry = Clock::now() + betweenTries;
        if (nextTry > deadline)
            return Placing::Held;
        while (Clock::now() < nextTry) {
            if (giveUp && giveUp())
                return Placing::Held;
            std::this_thread::sleep_for(nap);
        }
    }
}

bool RemoveFile(const std::string& path, std::chrono::milliseconds patience) {
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::milliseconds betweenTries{50};
    const auto deadline = Clock::now() + patience;
    for (;;) {
        if (DeleteFileA(path.c_str()))
            return true;
        // A holder that does not share deletion refuses it so (Wine denies the access); only
        // that ends when the holder lets go.
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
            error != ERROR_LOCK_VIOLATION)
            return false;
        if (Clock::now() + betweenTries > deadline)
            return false;
        std::this_thread::sleep_for(betweenTries);
    }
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

// A file open elsewhere is deleted all the same: there is nothing to wait for.
bool RemoveFile(const std::string& path, std::chrono::milliseconds) {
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
