// The worker's and the window's work on disk with Windows paths ("...\My Videos\<id>.flv"):
// reading a saved watch page, writing the video, and putting it in place.

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "attemptsteps.h"
#include "fileplacing.h"
#include "filestream.h"
#include "videopaths.h"
#include "watchpage.h"
#include "windowssuite.h"

using namespace std::string_literals;

namespace {

// Reading and writing here go through the system's own calls, not the code under test.
void WriteWhole(const std::string& path, const std::string& bytes) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    REQUIRE(file != INVALID_HANDLE_VALUE);
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    REQUIRE(ok && written == bytes.size());
}

std::string ReadWhole(const std::string& path) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "(missing)";
    std::string bytes;
    char block[65536];
    DWORD count = 0;
    while (ReadFile(file, block, sizeof block, &count, nullptr) && count > 0)
        bytes.append(block, count);
    CloseHandle(file);
    return bytes;
}

DWORD Attributes(const std::string& path) {
    return GetFileAttributesA(path.c_str());
}

bool Exists(const std::string& path) {
    return Attributes(path) != INVALID_FILE_ATTRIBUTES;
}

// A folder of the case's own that stands for the executable's folder, with its "My Videos" in
// it; given with its trailing backslash, as the executable's folder is.
std::string CaseFolder(const std::string& name) {
    const std::string folder = ScratchFolder() + "\\" + name + "\\";
    REQUIRE(CreateDirectoryA(folder.c_str(), nullptr));
    REQUIRE(CreateDirectoryA(VideosFolder(folder).c_str(), nullptr));
    return folder;
}

// Every byte value, the line-break and end-of-file bytes of text files among them.
std::string VideoBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

struct PageRow {
    const char* name;
    std::string page;
};

// "youtube.0" as the page fetch leaves it in the current folder.
class SavedWatchPage : public ::testing::TestWithParam<PageRow> {};

TEST_P(SavedWatchPage, IsScanned) {
    const PageRow& row = GetParam();
    const std::string pageFile = CaseFolder(row.name) + "youtube.0";
    WriteWhole(pageFile, row.page);
    const PlayerArguments args = ScanWatchPage(ReadJoinedPageFile(pageFile));
    EXPECT_EQ(args.VideoId, "dQw4w9WgXcQ"s);
    EXPECT_EQ(FormDownloadAddress(args),
              "http://www.youtube.com/get_video?video_id=dQw4w9WgXcQ&l=212&t=T1&s=S1"s);
}

const PageRow pageRows[] = {
    {"PageWithWindowsLineEnds",
     "<html>\r\n<script>\r\nvar swfArgs = {\"video_id\": \"dQw4w9WgXcQ\",\r\n"
     " \"l\": 212, \"t\": \"T1\", \"sk\": \"S1\", \"e\": 1};\r\n</script>\r\n"},
    // A text-mode read would end the page at the first Ctrl-Z.
    {"PageWithEndOfFileByteEarly",
     "<title>a\x1a b</title>\nvar swfArgs = {\"video_id\": \"dQw4w9WgXcQ\", \"l\": 212, "
     "\"t\": \"T1\", \"sk\": \"S1\", \"e\": 1};\n"},
};
INSTANTIATE_TEST_SUITE_P(Rows, SavedWatchPage, ::testing::ValuesIn(pageRows), RowName<PageRow>);

// The worker's steps on disk: write "<id>.flv.down" beside the video, put it in place over an
// older copy, delete the ".down" file. The video's path is the one the attempt forms.
TEST(VideoOnDisk, WorkerPlacesItInMyVideos) {
    const std::string executableDirectory = CaseFolder("attempt");
    const std::string video = VideoSavePath(executableDirectory, "dQw4w9WgXcQ");
    EXPECT_EQ(video, executableDirectory + "My Videos\\dQw4w9WgXcQ.flv");
    EXPECT_EQ(VideosFolderToOpen(executableDirectory), executableDirectory + "My Videos\\");
    WriteWhole(video, "an older copy");
    const std::string down = video + ".down";
    const std::string bytes = VideoBytes(700 * 1024 + 13);
    {
        TFileStream stream(down);
        stream.Write(bytes.data(), 1000);               // gathered
        stream.Write(bytes.data() + 1000, 300 * 1024);  // passed straight through
        stream.Write(bytes.data() + 1000 + 300 * 1024, bytes.size() - 1000 - 300 * 1024);
        stream.Close();
    }
    EXPECT_EQ(ReadWhole(down).size(), bytes.size());
    EXPECT_EQ(PlaceFile(down, video), Placing::Placed);
    EXPECT_TRUE(!RemoveFile(down));  // nothing is left to delete
    EXPECT_TRUE(ReadWhole(video) == bytes);
    EXPECT_TRUE(!Exists(down));
}

enum class Target { Absent, OlderVideo, ReadOnlyOlderVideo, Folder, InMissingFolder };
// Which file another program has open while the video is put in place.
enum class Holder { Nobody, OlderVideo, Download };

using std::chrono::milliseconds;
constexpr milliseconds Throughout{0};
constexpr milliseconds Never{0};

struct PlaceRow {
    const char* name;
    friend void PrintTo(const PlaceRow& row, std::ostream* os) { *os << row.name; }
    Target target;
    Holder holder = Holder::Nobody;
    milliseconds heldFor = Throughout;  // then the holder lets go
    milliseconds stopAfter = Never;     // then giveUp says to stop
    milliseconds patience = DefaultPlacingPatience;
    Placing placed = Placing::Placed;
};

// Another program (a player, a virus scanner, an indexer) with the file open for reading,
// sharing reading and writing but not letting others rename or delete it, for as long as the
// object lives or until the time given.
class HeldFile {
  public:
    explicit HeldFile(const std::string& path)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
        REQUIRE(handle_ != INVALID_HANDLE_VALUE);
    }
    ~HeldFile() {
        if (letGo_.joinable())
            letGo_.join();
        else
            CloseHandle(handle_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    void LetGoAfter(milliseconds wait) {
        letGo_ = std::thread([this, wait] {
            std::this_thread::sleep_for(wait);
            CloseHandle(handle_);
        });
    }

  private:
    HANDLE handle_;
    std::thread letGo_;
};

class PlacingTheVideo : public ::testing::TestWithParam<PlaceRow> {};

TEST_P(PlacingTheVideo, PlacesOrLeavesAlone) {
    using Clock = std::chrono::steady_clock;
    const PlaceRow& row = GetParam();
    const std::string videos = VideosFolder(CaseFolder(row.name));
    const std::string down = videos + "\\clip.flv.down";
    std::string video = videos + "\\clip.flv";
    WriteWhole(down, "the new video");
    switch (row.target) {
        case Target::Absent:
            break;
        case Target::OlderVideo:
        case Target::ReadOnlyOlderVideo:
            WriteWhole(video, "the old video");
            if (row.target == Target::ReadOnlyOlderVideo)
                REQUIRE(SetFileAttributesA(video.c_str(), FILE_ATTRIBUTE_READONLY));
            break;
        case Target::Folder:
            REQUIRE(CreateDirectoryA(video.c_str(), nullptr));
            break;
        case Target::InMissingFolder:
            video = videos + "\\missing\\clip.flv";
            break;
    }
    std::unique_ptr<HeldFile> held;
    if (row.holder != Holder::Nobody) {
        held = std::make_unique<HeldFile>(row.holder == Holder::Download ? down : video);
        if (row.heldFor != Throughout)
            held->LetGoAfter(row.heldFor);
    }
    const auto start = Clock::now();
    const auto giveUp = [&] {
        return row.stopAfter != Never && Clock::now() - start >= row.stopAfter;
    };

    EXPECT_EQ(PlaceFile(down, video, row.patience, giveUp), row.placed);
    const auto waited = Clock::now() - start;
    held.reset();
    if (row.heldFor != Throughout) {
        EXPECT_GE(waited, row.heldFor) << "placed while the file was still held";
    }
    if (row.placed == Placing::Held && row.stopAfter == Never) {
        EXPECT_GE(waited, row.patience - milliseconds(250)) << "gave up before its patience";
    }
    if (row.stopAfter != Never) {
        EXPECT_LT(waited, row.stopAfter + milliseconds(500)) << "a Stop was not answered at once";
    }
    if (row.placed == Placing::ReadOnly) {
        EXPECT_LT(waited, row.patience / 2) << "waited for a read-only video";
        EXPECT_NE(Attributes(video) & FILE_ATTRIBUTE_READONLY, 0u);
        SetFileAttributesA(video.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    if (row.placed == Placing::Placed) {
        EXPECT_EQ(ReadWhole(video), "the new video"s);
        EXPECT_TRUE(!Exists(down));
        return;
    }
    // Nothing changes: the new video waits where it was, and what was there stays.
    EXPECT_EQ(ReadWhole(down), "the new video"s);
    if (row.target == Target::Folder) {
        EXPECT_TRUE((Attributes(video) & FILE_ATTRIBUTE_DIRECTORY) != 0);
    }
    if (row.target == Target::OlderVideo || row.target == Target::ReadOnlyOlderVideo) {
        EXPECT_EQ(ReadWhole(video), "the old video"s);
    }
    if (row.target == Target::Absent) {
        EXPECT_TRUE(!Exists(video));
    }
}

constexpr milliseconds HalfASecond{500};
// Long enough to see that the holder is waited for, short enough for the suite.
constexpr milliseconds ShortPatience{1000};

const PlaceRow placeRows[] = {
    {"NewVideo", Target::Absent},
    {"ReplacesAnOlderVideo", Target::OlderVideo},
    // No program letting go makes a read-only video writable: told at once.
    {"ReadOnlyOlderVideo", Target::ReadOnlyOlderVideo, Holder::Nobody, Throughout, Never,
     DefaultPlacingPatience, Placing::ReadOnly},
    {"FolderOfThatNameStays", Target::Folder, Holder::Nobody, Throughout, Never,
     DefaultPlacingPatience, Placing::Failed},
    {"MissingFolder", Target::InMissingFolder, Holder::Nobody, Throughout, Never,
     DefaultPlacingPatience, Placing::Failed},
    // A player lets go of the old video half a second later: the new one goes in then.
    {"OlderVideoHeldAWhile", Target::OlderVideo, Holder::OlderVideo, HalfASecond},
    {"OlderVideoHeldThroughout", Target::OlderVideo, Holder::OlderVideo, Throughout, Never,
     ShortPatience, Placing::Held},
    // A virus scanner reads the finished download through before it may be renamed.
    {"DownloadHeldAWhileNoOlderVideo", Target::Absent, Holder::Download, HalfASecond},
    {"DownloadHeldAWhileOverAnOlderVideo", Target::OlderVideo, Holder::Download, HalfASecond},
    {"DownloadHeldThroughout", Target::Absent, Holder::Download, Throughout, Never, ShortPatience,
     Placing::Held},
    // Stop ends the wait at once, with the real patience still far from spent.
    {"StopDuringTheWait", Target::Absent, Holder::Download, Throughout, milliseconds(300),
     DefaultPlacingPatience, Placing::Held},
};
INSTANTIATE_TEST_SUITE_P(Rows, PlacingTheVideo, ::testing::ValuesIn(placeRows), RowName<PlaceRow>);

constexpr DWORD NoFile = INVALID_FILE_ATTRIBUTES;
constexpr DWORD AFile = FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD AFolder = FILE_ATTRIBUTE_DIRECTORY;

struct RefusalRow {
    const char* name;
    friend void PrintTo(const RefusalRow& row, std::ostream* os) { *os << row.name; }
    DWORD error;
    DWORD source;  // the finished download's attributes
    DWORD target;  // the video's
    bool waitedOut;
};

class RefusedMove : public ::testing::TestWithParam<RefusalRow> {};

// Only a refusal that a holder letting go can end is worth waiting for.
TEST_P(RefusedMove, IsWaitedOutOnlyWhenAProgramHoldsAFile) {
    const RefusalRow& row = GetParam();
    EXPECT_EQ(HeldByAnotherProgram(row.error, row.source, row.target), row.waitedOut);
}

const RefusalRow refusalRows[] = {
    // As Windows answers for a file open without sharing deletion, whichever of the two it is.
    {"SharingViolationOnTheOlderVideo", ERROR_SHARING_VIOLATION, AFile, AFile, true},
    {"SharingViolationOnTheDownload", ERROR_SHARING_VIOLATION, AFile, NoFile, true},
    {"LockViolation", ERROR_LOCK_VIOLATION, AFile, AFile, true},
    // As Wine answers for the same.
    {"AccessDeniedOnTheOlderVideo", ERROR_ACCESS_DENIED, AFile, AFile, true},
    {"AccessDeniedOnTheDownload", ERROR_ACCESS_DENIED, AFile, NoFile, true},
    // A read-only older video refuses as a held one does, and stays so.
    {"AccessDeniedOnAReadOnlyOlderVideo", ERROR_ACCESS_DENIED, AFile,
     AFile | FILE_ATTRIBUTE_READONLY, false},
    {"SharingViolationOnAReadOnlyOlderVideo", ERROR_SHARING_VIOLATION, AFile,
     AFile | FILE_ATTRIBUTE_READONLY, false},
    // A folder of the video's name: no wait changes it.
    {"AccessDeniedOnAFolder", ERROR_ACCESS_DENIED, AFile, AFolder, false},
    {"SharingViolationOnAFolder", ERROR_SHARING_VIOLATION, AFile, AFolder, false},
    {"DownloadGone", ERROR_ACCESS_DENIED, NoFile, NoFile, false},
    {"PathNotFound", ERROR_PATH_NOT_FOUND, AFile, NoFile, false},
    {"FileNotFound", ERROR_FILE_NOT_FOUND, NoFile, NoFile, false},
    {"DiskFull", ERROR_DISK_FULL, AFile, AFile, false},
};
INSTANTIATE_TEST_SUITE_P(Rows, RefusedMove, ::testing::ValuesIn(refusalRows), RowName<RefusalRow>);

// ---- The executable's folder, whatever its name ---------------------------------------------

std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            static_cast<int>(wide.size()))));
    return wide;
}

bool WideFolderExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW((L"\\\\?\\" + path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

enum class Named { AsItIs, ByItsShortName, NotAtAll };

struct FolderRow {
    const char* name;
    friend void PrintTo(const FolderRow& row, std::ostream* os) { *os << row.name; }
    std::vector<std::wstring> folders;  // nested in the case's own folder
    Named named;
};

class ExecutableFolderName : public ::testing::TestWithParam<FolderRow> {};

// The program's folder as the system gives it (UTF-16), turned into the 8-bit path every call
// of the program takes: "My Videos" made through it is made in that very folder.
TEST_P(ExecutableFolderName, NamesTheFolderTheVideosGoIn) {
    const FolderRow& row = GetParam();
    std::wstring folder = Wide(ScratchFolder()) + L"\\" + Wide(row.name);
    REQUIRE(CreateDirectoryW(folder.c_str(), nullptr));
    for (const std::wstring& inner : row.folders) {
        folder += L"\\" + inner;
        REQUIRE(CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr));
    }
    const ExecutableFolder found = ExecutableFolderOf(folder + L"\\mossgrab.exe");
    if (row.named == Named::NotAtAll) {
        EXPECT_EQ(found.Problem, ExecutableFolder::TooLong);
        EXPECT_EQ(found.Directory, ""s);
        return;
    }
    ASSERT_EQ(found.Problem, ExecutableFolder::None);
    EXPECT_EQ(found.Directory.back(), '\\');
    EXPECT_LE(found.Directory.size(), LongestExecutableDirectory);
    EXPECT_EQ(Wide(found.Directory) == folder + L"\\", row.named == Named::AsItIs)
        << found.Directory;
    EnsureVideosFolder(found.Directory);
    EXPECT_TRUE(WideFolderExists(folder + L"\\My Videos"))
        << "\"My Videos\" was not made in the program's folder";
}

const FolderRow folderRows[] = {
    {"Plain", {}, Named::AsItIs},
    // Letters of the code page beyond ASCII (Wine's code page is 1252) are said as they are.
    {"CodePageLetters", {L"\u0160koda Caf\u00e9"}, Named::AsItIs},
    // Letters no Western code page has: only the short name can say the folder.
    {"LettersOutsideTheCodePage",
     {L"\u041f\u043e\u043b\u044c\u0437\u043e\u0432\u0430\u0442\u0435\u043b\u044c"},
     Named::ByItsShortName},
    {"PathTooLongButShortNamed",
     {std::wstring(60, L'a'), std::wstring(60, L'b'), std::wstring(60, L'c'),
      std::wstring(60, L'd')},
     Named::ByItsShortName},
    {"PathTooLongEvenShortNamed", std::vector<std::wstring>(26, L"folder12"), Named::NotAtAll},
};
INSTANTIATE_TEST_SUITE_P(Rows, ExecutableFolderName, ::testing::ValuesIn(folderRows),
                         RowName<FolderRow>);

struct ModulePathRow {
    const char* name;
    friend void PrintTo(const ModulePathRow& row, std::ostream* os) { *os << row.name; }
    std::wstring modulePath;
    std::string directory;
};

class ModulePathForm : public ::testing::TestWithParam<ModulePathRow> {};

// However the system writes the program's path, its folder stays an absolute one.
TEST_P(ModulePathForm, GivesTheAbsoluteFolder) {
    const ExecutableFolder found = ExecutableFolderOf(GetParam().modulePath);
    EXPECT_EQ(found.Problem, ExecutableFolder::None);
    EXPECT_EQ(found.Directory, GetParam().directory);
}

const ModulePathRow modulePathRows[] = {
    {"Drive", L"C:\\Programs\\mossgrab.exe", "C:\\Programs\\"},
    {"DriveWithLongPrefix", L"\\\\?\\C:\\Programs\\mossgrab.exe", "C:\\Programs\\"},
    {"ShareWithLongPrefix", L"\\\\?\\UNC\\server\\share\\mossgrab.exe", "\\\\server\\share\\"},
    // A volume mounted at no drive letter has no name but this one.
    {"VolumeName", L"\\\\?\\Volume{0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0}\\Programs\\mossgrab.exe",
     "\\\\?\\Volume{0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0}\\Programs\\"},
};
INSTANTIATE_TEST_SUITE_P(Rows, ModulePathForm, ::testing::ValuesIn(modulePathRows),
                         RowName<ModulePathRow>);

// A folder named through its volume's own name: the videos go into that very folder.
TEST(ModulePathOnAVolumeName, MakesTheVideosFolderThere) {
    const std::wstring scratch = Wide(ScratchFolder());
    wchar_t volume[MAX_PATH];
    if (!GetVolumeNameForVolumeMountPointW((scratch.substr(0, 3)).c_str(), volume, MAX_PATH))
        GTEST_SKIP() << "the system names no volume for " << ScratchFolder().substr(0, 3);
    const std::wstring folder = scratch + L"\\OnAVolumeName";
    REQUIRE(CreateDirectoryW(folder.c_str(), nullptr));
    const std::wstring onTheVolume = std::wstring(volume) + folder.substr(3);
    // Wine names a volume for each drive but opens no path through that name.
    if (GetFileAttributesW(onTheVolume.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "the system opens no path through the volume's name (error "
                     << GetLastError() << ")";
    const ExecutableFolder found = ExecutableFolderOf(onTheVolume + L"\\mossgrab.exe");
    ASSERT_EQ(found.Problem, ExecutableFolder::None);
    EXPECT_TRUE(found.Directory.starts_with("\\\\?\\Volume{")) << found.Directory;
    EnsureVideosFolder(found.Directory);
    EXPECT_TRUE(WideFolderExists(folder + L"\\My Videos")) << found.Directory;
}

// The running program's own folder comes the same way.
TEST(RunningProgram, FolderIsSaidInTheCodePage) {
    const ExecutableFolder found = LocateExecutableFolder();
    ASSERT_EQ(found.Problem, ExecutableFolder::None);
    EXPECT_NE(GetFileAttributesA((found.Directory + "windows_tests.exe").c_str()),
              INVALID_FILE_ATTRIBUTES);
}

}  // namespace
