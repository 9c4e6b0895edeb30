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
// A video's file under a whole name, extension included: "<...>My Videos<separator><name>".
std::string VideoFileSavePath(const std::string& executableDirectory, const std::string& fileName);
// What the shell is asked to open after a download: the videos folder with a trailing separator.
std::string VideosFolderToOpen(const std::string& executableDirectory);

// The video's file while it is being written: "<id>.flv.down".
constexpr const char* DownloadSuffix = ".down";
// Whether the video's file and its DownloadSuffix companion can be made at all: a path the
// system's file calls take (on Windows the 8-bit calls' MAX_PATH) and a name the file system
// takes (255 characters). A long video id can push either past.
bool SavePathFits(const std::string& savePath);

// The running program's own folder, as every path of the program is said: 8-bit, in the system
// code page. On Windows a folder whose name that code page cannot say, or whose path leaves no
// room for the videos within the 8-bit calls' MAX_PATH, is given by its short (8.3) name where
// the volume keeps one; otherwise Problem says why there is none.
struct ExecutableFolder {
    enum Trouble {
        None,
        NotInCodePage,  // letters outside the system code page, and no short name
        TooLong,        // past what the 8-bit calls take, and no short name that fits
        Unknown,        // the system could not say
    };
    std::string Directory;  // with its trailing separator; empty unless Problem is None
    Trouble Problem = None;
};

ExecutableFolder LocateExecutableFolder();

#ifdef _WIN32
// The longest executable directory (in characters, its separator included) that leaves room
// within MAX_PATH for "My Videos\<an 11-letter id>.flv.down".
constexpr std::size_t LongestExecutableDirectory = 229;
// The folder part of the executable's full path as the system gives it in UTF-16. A path on a
// drive or a share loses the "\\?\" that lifts the wide calls' limit; a volume's own name
// ("\\?\Volume{...}\", a volume mounted at no drive letter) has no other form and keeps it.
ExecutableFolder ExecutableFolderOf(const std::wstring& modulePath);
#endif
