/*
 * Checks the way from a video page to its download address and local file name. It starts with
 * cutting text between two markers, goes on to the scan that takes four fields from the swfArgs
 * block, and compares the address formed from them. A page with line ends is joined before it is
 * scanned, either in memory or while it is read from a file. The last table settles which ids may
 * serve as file names.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/testing.h"
#include "support/videoservice.h"
#include "watchpage.h"

namespace {

struct BetweenCase {
    const char* name;
    friend void PrintTo(const BetweenCase& c, std::ostream* os) { *os << c.name; }
    // The order is the text, the two markers, and the result, in which neither marker is included.
    std::string data, start, end, expected;
};

class GetBetweenTable : public ::testing::TestWithParam<BetweenCase> {};

// An empty result has two meanings: a marker is missing, or nothing stands between the two. A
// caller can't tell them apart from the result alone.
TEST_P(GetBetweenTable, GivesTheTextBetweenTheMarkers) {
    const auto& c = GetParam();
    EXPECT_EQ(GetBetween(c.data, c.start, c.end), c.expected);
}

// The end marker is looked for only after the whole start marker. In "aYbXc" the one Y comes
// before X, so nothing is found; in "XYZ" the marker "XY" uses up the Y that "YZ" would need.
INSTANTIATE_TEST_SUITE_P(
    Cases, GetBetweenTable,
    ::testing::Values(BetweenCase{"Middle", "aXbYc", "X", "Y", "b"},
                      BetweenCase{"EndMarkerFollowsAtOnce", "aXbYc", "X", "b", ""},
                      BetweenCase{"NoStartMarker", "abc", "X", "c", ""},
                      BetweenCase{"NoEndMarkerAfterStart", "aXbc", "X", "Y", ""},
                      BetweenCase{"EndMarkerOnlyBeforeStart", "aYbXc", "X", "Y", ""},
                      BetweenCase{"FirstOccurrencesWin", "X1YX2Y", "X", "Y", "1"},
                      BetweenCase{"CaseSensitive", "axbYc", "X", "Y", ""},
                      BetweenCase{"MarkersOverlapNotReused", "XYZ", "XY", "YZ", ""},
                      BetweenCase{"MultiCharacterMarkers", "var swfArgs = {a};", "var swfArgs",
                                  "};", " = {a"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScanCase {
    const char* name;
    friend void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }
    std::string page;
    // Values as they stand in the page. The number after "l" has no quotes there, so it is kept as
    // text, and a wrong match brings its quotes along.
    std::string videoId, l, t, sk;
    std::string address;
};

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

// The scan and the address are checked on the same row, so it shows what a wrongly matched field
// does to the address. The pages here are single lines and need no joining.
TEST_P(ScanTable, TakesTheFieldsAndFormsTheAddress) {
    const auto& c = GetParam();
    const PlayerArguments args = ScanWatchPage(c.page);
    EXPECT_EQ(args.VideoId, c.videoId);
    EXPECT_EQ(args.L, c.l);
    EXPECT_EQ(args.T, c.t);
    EXPECT_EQ(args.Sk, c.sk);
    // The field "sk" goes out as the parameter "s". A field that was not found keeps its parameter
    // with an empty value, as in "&t=&s=".
    EXPECT_EQ(FormDownloadAddress(args), c.address);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanTable,
    ::testing::Values(
        ScanCase{
            "PlainBlock",
            R"(x var swfArgs = {"video_id": "abc", "l": 212, "t": "T1", "sk": "S1", "e": 1}; y)",
            "abc", "212", "T1", "S1",
            "http://www.youtube.com/get_video?video_id=abc&l=212&t=T1&s=S1"},
        ScanCase{"MissingTAndSk", R"(var swfArgs = {"video_id": "abc", "l": 212, "x": 1};)", "abc",
                 "212", "", "", "http://www.youtube.com/get_video?video_id=abc&l=212&t=&s="},
        // "l\": " also matches the tail of "iurl"; the first occurrence wins, quotes and all.
        ScanCase{
            "IurlBeforeL",
            R"(var swfArgs = {"video_id": "abc", "iurl": "http://i/x.jpg", "l": 212, "t": "T", "sk": "S", "z": 0};)",
            "abc", "\"http://i/x.jpg\"", "T", "S",
            "http://www.youtube.com/get_video?video_id=abc&l=\"http://i/x.jpg\"&t=T&s=S"},
        // Likewise "t\": \"" matches the tail of "fmt".
        ScanCase{
            "NameEndingInTBeforeT",
            R"(var swfArgs = {"video_id": "v", "l": 1, "fmt": "18", "t": "T", "sk": "S", "z": 0};)",
            "v", "1", "18", "S", "http://www.youtube.com/get_video?video_id=v&l=1&t=18&s=S"},
        // Values go into the address as found: no escaping.
        ScanCase{"ValuesNotEscaped",
                 R"(var swfArgs = {"video_id": "a b", "l": 2, "t": "x&y=z", "sk": "%41", "q": 0};)",
                 "a b", "2", "x&y=z", "%41",
                 "http://www.youtube.com/get_video?video_id=a b&l=2&t=x&y=z&s=%41"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty Block is the sign that the page has no usable player arguments; nothing is thrown.
TEST(WatchPageScan, NoArgumentsBlockGivesEmptyBlock) {
    EXPECT_TRUE(ScanWatchPage("<html>no player here</html>").Block.empty());
    // The start of the block is there but its closing "};" is not, so a page that breaks off
    // counts as having no block.
    EXPECT_TRUE(ScanWatchPage("var swfArgs = {\"video_id\": \"abc\", ").Block.empty());
}

TEST(WatchPageScan, RealisticPageWithCrLfAndSplitBlockScansAfterJoining) {
    VideoService::Video video;
    video.id = "q8GwWm4Jn3E";
    const std::string page = VideoService::WatchPage(video);
    // Guards the test itself: if the service's page had no CR LF, joining would have nothing to do
    // and the checks below would prove little.
    ASSERT_NE(page.find("\r\n"), std::string::npos);

    // Joining has to come first, because the block in this page is split across lines and the scan
    // looks for unbroken text.
    const PlayerArguments args = ScanWatchPage(JoinPageLines(page));
    EXPECT_EQ(args.VideoId, video.id);
    EXPECT_EQ(args.L, video.l);
    EXPECT_EQ(args.T, video.t);
    EXPECT_EQ(args.Sk, video.sk);
    EXPECT_EQ(VideoFileName(args.VideoId), "q8GwWm4Jn3E.flv");
}

TEST(WatchPageScan, PageFileIsJoinedAcrossLineEndsAndStopsAtZeroByte) {
    const auto path = std::filesystem::temp_directory_path() / "mossgrab-page-test.0";
    // Every kind of line end goes; nothing after the zero byte is read.
    using namespace std::string_literals;
    // The s suffix makes a std::string that knows its length, so the zero byte and the text after
    // it reach the file. A plain literal would end at the zero byte when turned into a string.
    WriteFile(path.string(), "a\r\nb\rc\nd\n\re\0var swfArgs = {};"s);
    EXPECT_EQ(ReadJoinedPageFile(path.string()), "abcde");

    // A page larger than one read block keeps its order and its bytes.
    std::string big;
    // The lines add up to 228,890 bytes, and numbering them shows up any block that is lost,
    // repeated or out of order. CR LF pairs may also fall across the edge of a block.
    for (int i = 0; i < 20000; ++i)
        big += "line " + std::to_string(i) + "\r\n";
    WriteFile(path.string(), big);
    std::string expected;
    for (int i = 0; i < 20000; ++i)
        expected += "line " + std::to_string(i);
    EXPECT_EQ(ReadJoinedPageFile(path.string()), expected);

    // A zero byte in a later read block ends the text there, though more blocks follow.
    std::string late(200 * 1024, 'x');
    // The zero byte is at offset 71,680 of 204,800, so exactly that many letters must come back. A
    // reader that ended only the current block would add the text of later ones.
    late[70 * 1024] = '\0';
    WriteFile(path.string(), late);
    EXPECT_EQ(ReadJoinedPageFile(path.string()), std::string(70 * 1024, 'x'));
    // Not only tidying up: the check below needs the file to be gone.
    std::filesystem::remove(path);

    // A file that can't be opened throws, so it is not mistaken for an empty page.
    EXPECT_THROW(ReadJoinedPageFile(path.string()), std::runtime_error);
}

struct IdCase {
    const char* name;
    friend void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }
    std::string id;
    bool safe;
};

class VideoIdTable : public ::testing::TestWithParam<IdCase> {};

// The expectations are the same on each platform: device names, backslashes and colons are refused
// on Linux too, so an id accepted on one system is accepted on the other.
TEST_P(VideoIdTable, OnlyPlainNamesAreSafe) {
    EXPECT_EQ(IsSafeVideoId(GetParam().id), GetParam().safe) << GetParam().id;
}

// Dots are judged by their place: "a..b" and "..a" pass, while ".", ".." and a name ending in a
// dot do not. Device names match in any case and only as the whole part before the first dot, so
// "CONSOLE" and "a.CON" pass. Bytes above 127 are allowed, apart from a superscript digit that
// completes a port name.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoIdTable,
    ::testing::Values(IdCase{"Typical", "q8GwWm4Jn3E", true},
                      IdCase{"DashUnderscore", "a-b_c", true},
                      IdCase{"NonAscii", "vid\xc3\xa9o", true}, IdCase{"Empty", "", false},
                      IdCase{"ParentDirectory", "..", false}, IdCase{"DotDotInside", "a..b", true},
                      IdCase{"LeadingDotDot", "..a", true}, IdCase{"Dot", ".", false},
                      IdCase{"Slash", "../../etc/x", false}, IdCase{"Backslash", "a\\b", false},
                      IdCase{"Colon", "c:x", false}, IdCase{"Quote", "a\"b", false},
                      IdCase{"Wildcard", "a*b", false}, IdCase{"Pipe", "a|b", false},
                      IdCase{"CrLf", "a\r\nb", false}, IdCase{"Tab", "a\tb", false},
                      IdCase{"TrailingDot", "abc.", false}, IdCase{"DeviceCon", "CON", false},
                      IdCase{"DeviceLowerCase", "nul", false}, IdCase{"DeviceCom1", "COM1", false},
                      IdCase{"DeviceWithExtension", "LPT9.txt", false},
                      // The device is named by what comes before the first dot, not the last.
                      IdCase{"DeviceWithTwoExtensions", "CON.a.b", false},
                      IdCase{"DeviceNulWithTwoExtensions", "NUL.x.y", false},
                      IdCase{"DeviceAfterADot", "a.CON", true},
                      IdCase{"DeviceSuperscriptPort", "COM\xb9", false},
                      IdCase{"DeviceLikeButLonger", "CONSOLE", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
