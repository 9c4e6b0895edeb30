/*
 * Runs the page fetch and scan against a local video service and checks the typed outcome, the
 * download address and the save path. A shared fixture sets up a temporary folder, the service
 * holding one video, and the client; each link case first arranges the page it needs, then hands
 * its address to FetchWatchPage. The length limits are tested on made-up strings, without the
 * fixture. The last tests look at what is left on disk: the page file and the videos folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "attemptsteps.h"
#include "httpclient.h"
#include "support/testing.h"
#include "support/videoservice.h"
#include "videopaths.h"

// The attempt's steps without a window: what the page fetch and the scan make of a link.

namespace {

// folder_ must stay declared first: dir_ and cwd_ are initialised from its path, and members are
// destroyed in reverse, so cwd_ ends before the folder does. dir_ ends in a separator because the
// tests append names to it directly.
class DownloadAttemptTest : public ::testing::Test {
  protected:
    DownloadAttemptTest()
        : dir_(folder_.Path() + PathSeparator), cwd_(folder_.Path()), proxy_(std::nullopt) {
        ConfigurePageClient(client_);
        // The WatchPage case spells this id out in its link, so the two must change together.
        video_.id = "stepVideo01";
        service_.AddVideo(video_);
    }

    TemporaryFolder folder_;
    std::string dir_;
    ScopedCurrentDirectory cwd_;
    ScopedProxy proxy_;
    VideoService service_;
    VideoService::Video video_;
    HttpClient client_;
};

struct OutcomeCase {
    const char* name;
    // GoogleTest finds this through the argument's type and shows the case name in place of the
    // object's bytes.
    friend void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }
    // A function rather than a string, since the cases are built before any fixture, and so any
    // service address, exists.
    std::function<std::string(VideoService&)> link;  // arranges the service, gives the link
    AttemptOutcome::Kind result;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// beside the fixture's.
class AttemptOutcomes : public DownloadAttemptTest,
                        public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(AttemptOutcomes, FetchAndScanGiveTheTypedOutcome) {
    // The link function runs as an argument, so its page is in place before the fetch begins.
    const AttemptOutcome outcome = FetchWatchPage(client_, GetParam().link(service_), dir_);
    EXPECT_EQ(outcome.Result, GetParam().result);
    if (outcome.Result == AttemptOutcome::PageFetched) {
        EXPECT_EQ(outcome.DownloadAddress,
                  "http://www.youtube.com/get_video?video_id=" + video_.id + "&l=" + video_.l +
                      "&t=" + video_.t + "&s=" + video_.sk);
        EXPECT_EQ(outcome.SavePath, dir_ + "My Videos" + PathSeparator + video_.id + ".flv");
    } else {
        EXPECT_EQ(outcome.DownloadAddress, "");
        EXPECT_EQ(outcome.SavePath, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AttemptOutcomes,
    ::testing::Values(
        OutcomeCase{"WatchPage",
                    [](VideoService& s) { return s.BaseUrl() + "/watch?v=stepVideo01"; },
                    AttemptOutcome::PageFetched},
        OutcomeCase{"Refused", [](VideoService&) { return std::string("http://127.0.0.1:1/"); },
                    AttemptOutcome::FetchFailed},
        OutcomeCase{"NotALink", [](VideoService&) { return std::string("a title"); },
                    AttemptOutcome::FetchFailed},
        OutcomeCase{"NoArguments",
                    [](VideoService& s) {
                        s.SetPage("/plain", "<html>nothing</html>");
                        return s.BaseUrl() + "/plain";
                    },
                    AttemptOutcome::NoPlayerArguments},
        OutcomeCase{"IdNoPlainName",
                    [](VideoService& s) {
                        VideoService::Video v;
                        // As a file name this id would climb out of the videos folder; the scan is
                        // expected to treat it like a page without arguments.
                        v.id = "../up";
                        s.SetPage("/up", VideoService::WatchPage(v));
                        return s.BaseUrl() + "/up";
                    },
                    AttemptOutcome::NoPlayerArguments},
        OutcomeCase{"IdTooLongForAFileName",
                    [](VideoService& s) {
                        VideoService::Video v;
                        // Too long on either system: with ".flv.down" the name takes 259 bytes,
                        // over 255, and "My Videos" with its separator brings even an empty
                        // folder's path to 269, over 259.
                        v.id = std::string(250, 'L');
                        s.SetPage("/long", VideoService::WatchPage(v));
                        return s.BaseUrl() + "/long";
                    },
                    AttemptOutcome::SavePathTooLong}),
    [](const auto& info) { return std::string(info.param.name); });

struct SavePathCase {
    const char* name;
    friend void PrintTo(const SavePathCase& c, std::ostream* os) { *os << c.name; }
    std::size_t directoryLength;  // the executable's folder, its separator included
    std::size_t idLength;
    bool fits;
};

class SavePathLength : public ::testing::TestWithParam<SavePathCase> {};

// "<folder>My Videos<separator><id>.flv" and its ".down" companion, at the system's limits.
TEST_P(SavePathLength, FitsWithinThePathAndNameLimits) {
    const SavePathCase& c = GetParam();
    // One character fewer, as the separator completes directoryLength.
    const std::string directory = std::string(c.directoryLength - 1, 'd') + PathSeparator;
    const std::string path = VideoSavePath(directory, std::string(c.idLength, 'i'));
    // The path passed in ends at ".flv", yet the limits must also leave room for the five
    // characters of ".down". The size printed on failure does not count them.
    EXPECT_EQ(SavePathFits(path), c.fits) << path.size() << " characters";
}

// In the sums, 10 is "My Videos" with its separator and 9 is ".flv.down". LongestPath outside
// Windows has a folder of 4095 - 10 - 9 - 200 = 3876 characters, so the companion's path takes
// exactly 4095. That folder is a single name far beyond 255 and still has to fit: the name limit
// applies to the file's own name.
const SavePathCase savePathCases[] = {
#ifdef _WIN32
    // "...\\My Videos\\<id>.flv.down" takes fewer than MAX_PATH (260) characters.
    {"LongestFolderElevenLetterId", LongestExecutableDirectory, 11, true},
    {"LongestPath", 40, 259 - 40 - 10 - 9, true},
    {"PathOneTooLong", 40, 259 - 40 - 10 - 9 + 1, false},
    {"FolderOneTooLong", LongestExecutableDirectory + 1, 11, false},
#else
    // A name of at most 255 bytes, a path of fewer than PATH_MAX (4096).
    {"LongestName", 40, 255 - 9, true},
    {"NameOneTooLong", 40, 255 - 9 + 1, false},
    {"LongestPath", 4095 - 10 - 9 - 200, 200, true},
    {"PathOneTooLong", 4095 - 10 - 9 - 200 + 1, 200, false},
#endif
};
INSTANTIATE_TEST_SUITE_P(Cases, SavePathLength, ::testing::ValuesIn(savePathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadAttemptTest, PageFileStaysInTheCurrentFolderAndIsTruncated) {
    service_.SetPage("/long", std::string(4096, 'x'));
    service_.SetPage("/short", "short");
    FetchWatchPage(client_, service_.BaseUrl() + "/long", dir_);
    // The longer page goes first: without truncation the file would hold "short" followed by 4091
    // x's.
    FetchWatchPage(client_, service_.BaseUrl() + "/short", dir_);
    EXPECT_EQ(ReadFile(dir_ + "youtube.0"), "short");
}

TEST_F(DownloadAttemptTest, VideosFolderIsMadeOnceAndOneLevelOnly) {
    EnsureVideosFolder(dir_);
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "My Videos"));
    WriteFile(dir_ + "My Videos/kept.flv", "kept");
    // The second call meets an existing folder and must leave its contents alone.
    EnsureVideosFolder(dir_);
    EXPECT_EQ(ReadFile(dir_ + "My Videos/kept.flv"), "kept");
    // A missing parent is not made; the failure is left for the worker to meet.
    EXPECT_NO_THROW(EnsureVideosFolder(dir_ + "missing/"));
    // Creating parents along the way would have left this folder behind.
    EXPECT_FALSE(std::filesystem::exists(dir_ + "missing"));
}

}  // namespace
