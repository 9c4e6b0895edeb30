#include "videopaths.h"

#include "watchpage.h"

std::string VideosFolder(const std::string& executableDirectory) {
    return executableDirectory + VideosFolderName;
}

std::string VideoSavePath(const std::string& executableDirectory, const std::string& videoId) {
    return VideosFolder(executableDirectory) + PathSeparator + VideoFileName(videoId);
}

std::string VideosFolderToOpen(const std::string& executableDirectory) {
    return VideosFolder(executableDirectory) + PathSeparator;
}
