#include "videopaths.h"

#include "watchpage.h"

#ifdef _WIN32
#include <windows.h>

#include <optional>
#else
#include <climits>
#include <filesystem>
#include <system_error>
#endif

#include <cstring>

std::string VideosFolder(const std::string& executableDirectory) {
    return executableDirectory + VideosFolderName;
}

std::string VideoSavePath(const std::string& executableDirectory, const std::string& videoId) {
    return VideoFileSavePath(executableDirectory, VideoFileName(videoId));
}

std::string VideoFileSavePath(const std::string& executableDirectory, const std::string& fileName) {
    return VideosFolder(executableDirectory) + PathSeparator + fileName;
}

std::string VideosFolderToOpen(const std::string& executableDirectory) {
    return VideosFolder(executableDirectory) + PathSeparator;
}

bool SavePathFits(const std::string& savePath) {
#ifdef _WIN32
    // The 8-bit calls take a path of fewer than MAX_PATH characters, whatever its prefix.
    constexpr std::size_t longestPath = MAX_PATH - 1;
#else
    constexpr std::size_t longestPath = PATH_MAX - 1;
#endif
    // NTFS, exFAT and FAT's long names, and Linux's own file systems.
    constexpr std::size_t longestName = 255;
    const std::size_t suffix = std::strlen(DownloadSuffix);
    const std::size_t separator = savePath.find_last_of(PathSeparator);
    const std::size_t name = savePath.size() - (separator == std::string::npos ? 0 : separator + 1);
    return savePath.size() + suffix <= longestPath && name + suffix <= longestName;
}

#ifdef _WIN32

static_assert(LongestExecutableDirectory + sizeof "My Videos\\01234567890.flv.down" - 1 < MAX_PATH);

namespace {

// The text in the system code page, or nothing when a letter of it has no place there (the
// conversion would put a '?' or a look-alike for it, naming another file). Checked by the way
// back, which holds for every code page, UTF-8 among them.
std::optional<std::string> InCodePage(const std::wstring& wide) {
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::nullopt;
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), size, narrow.data(), length, nullptr, nullptr);
    const int back = MultiByteToWideChar(CP_ACP, 0, narrow.data(), length, nullptr, 0);
    std::wstring again(static_cast<std::size_t>(back > 0 ? back : 0), L'\0');
    MultiByteToWideChar(CP_ACP, 0, narrow.data(), length, again.data(), back);
    if (again != wide)
        return std::nullopt;
    return narrow;
}

constexpr std::wstring_view LongPathPrefix = L"\\\\?\\";
constexpr std::wstring_view LongUncPrefix = L"\\\\?\\UNC\\";

// "X:\" and what follows: a path on a drive.
bool OnADrive(std::wstring_view path) {
    return path.size() >= 3 &&
           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
           path[1] == L':' && path[2] == L'\\';
}

// The path without the "\\?\" that lifts the wide calls' limit (the 8-bit calls lift none),
// where a path without it names the same file: one on a drive or a share. Any other (a volume
// mounted at no drive letter, "\\?\Volume{...}\") would turn into a relative path, so it
// keeps its prefix.
std::wstring WithoutLongPrefix(const std::wstring& path) {
    if (path.starts_with(LongUncPrefix))
        return L"\\\\" + path.substr(LongUncPrefix.size());
    if (path.starts_with(LongPathPrefix) &&
        OnADrive(std::wstring_view(path).substr(LongPathPrefix.size())))
        return path.substr(LongPathPrefix.size());
    return path;
}

// The folder's 8.3 form, or nothing where the volume keeps no short names.
std::wstring ShortForm(const std::wstring& folder) {
    // A path past MAX_PATH reaches the wide call only with the prefix that lifts its limit.
    std::wstring asked = folder;
    if (folder.size() >= MAX_PATH && !folder.starts_with(LongPathPrefix))
        asked = folder.starts_with(L"\\\\") ? std::wstring(LongUncPrefix) + folder.substr(2)
                                            : std::wstring(LongPathPrefix) + folder;
    const DWORD needed = GetShortPathNameW(asked.c_str(), nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring shortForm(needed, L'\0');
    const DWORD length = GetShortPathNameW(asked.c_str(), shortForm.data(), needed);
    if (length == 0 || length >= needed)
        return {};
    shortForm.resize(length);
    return WithoutLongPrefix(shortForm);
}

}  // namespace

ExecutableFolder ExecutableFolderOf(const std::wstring& modulePath) {
    const std::wstring path = WithoutLongPrefix(modulePath);
    const std::size_t end = path.find_last_of(L'\\');
    if (end == std::wstring::npos)
        return {{}, ExecutableFolder::Unknown};
    const std::wstring folder = path.substr(0, end + 1);
    const std::optional<std::string> named = InCodePage(folder);
    if (named && folder.size() <= LongestExecutableDirectory)
        return {*named, ExecutableFolder::None};

    // The short name is the folder's other name, in plain letters wherever the volume keeps one.
    std::wstring shortFolder = ShortForm(folder);
    if (!shortFolder.empty() && !shortFolder.ends_with(L'\\'))
        shortFolder += L'\\';
    if (const std::optional<std::string> shortNamed = InCodePage(shortFolder);
        !shortFolder.empty() && shortNamed && shortFolder.size() <= LongestExecutableDirectory)
        return {*shortNamed, ExecutableFolder::None};
    return {{}, named ? ExecutableFolder::TooLong : ExecutableFolder::NotInCodePage};
}

ExecutableFolder LocateExecutableFolder() {
    // The wide call: the 8-bit one gives a '?' for each letter outside the code page.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {{}, ExecutableFolder::Unknown};
        if (length < path.size()) {
            path.resize(length);
            return ExecutableFolderOf(path);
        }
        if (path.size() >= 32768)
            return {{}, ExecutableFolder::TooLong};
        path.resize(path.size() * 2);
    }
}

#else

ExecutableFolder LocateExecutableFolder() {
    std::error_code error;
    const std::string executable = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error)
        return {{}, ExecutableFolder::Unknown};
    return {executable.substr(0, executable.find_last_of(PathSeparator) + 1),
            ExecutableFolder::None};
}

#endif
