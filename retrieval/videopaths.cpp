#include "videopaths.h"

#include "watchpage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <filesystem>
#include <system_error>
#endif

std::string VideosFolder(const std::string& executableDirectory) {
    return executableDirectory + VideosFolderName;
}

std::string VideoSavePath(const std::string& executableDirectory, const std::string& videoId) {
    return VideosFolder(executableDirectory) + PathSeparator + VideoFileName(videoId);
}

std::string VideosFolderToOpen(const std::string& executableDirectory) {
    return VideosFolder(executableDirectory) + PathSeparator;
}

std::string ExecutableDirectory() {
#ifdef _WIN32
    // The 8-bit call: the path in the system code page, as every other path here.
    char path[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    std::string executable(path, length);
#else
    std::error_code error;
    const std::string executable = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error)
        return {};
#endif
    return executable.substr(0, executable.find_last_of(PathSeparator) + 1);
}
