#pragma once

#include <string>

// Where the videos go: the folder "My Videos" beside the executable, and "<id>.flv" in it. A
// path here uses the platform's separator: a backslash on Windows.

#ifdef _WIN32
constexpr char PathSeparator = '\\';
#else
constexpr char PathSeparator = '/';
#endif

constexpr const char* VideosFolderName = "My Videos";

// "<executable directory>My Videos"; the directory comes with its trailing separator.
std::string VideosFolder(const std::string& executableDirectory);
// The video's file: "<executable directory>My Videos<separator><id>.flv".
std::string VideoSavePath(const std::string& executableDirectory, const std::string& videoId);
// What the shell is asked to open after a download: the videos folder with a trailing separator.
std::string VideosFolderToOpen(const std::string& executableDirectory);

// The running program's own folder with its trailing separator; empty when the system cannot
// say.
std::string ExecutableDirectory();
