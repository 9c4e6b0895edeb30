#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "downloadattempt.h"
#include "sharedstate.h"
#include "support/windowattempt.h"
#include "videopaths.h"
#include "windowmessages.h"

// Whole attempts at links that are not the service's watch page: a link straight to a video
// file, and pages that name their video by the forms of today's web. Through the same attempt,
// worker, boxes and folder as a watch page.

namespace {

const std::string PiecesText =
    "This page streams its video in pieces, which Mossgrab cannot save. Please try another page";

// A request's path, whether it came in origin form (the page client's, straight to the
// service) or in absolute form (the worker's, through the service as the system proxy).
std::string PathOf(const std::string& target) {
    if (!target.starts_with("http"))
        return target;
    const std::size_t path = target.find('/', target.find("//") + 2);
    return path == std::string::npos ? "/" : target.substr(path);
}

class PageVideoAttempt : public WindowAttemptTest {
  protected:
    std::string Url(const std::string& path) const { return service_.BaseUrl() + path; }
    std::string SavedPath(const std::string& name) const {
        return dir_ + "My Videos" + PathSeparator + name;
    }
    // The names as the program's own 8-bit calls see them: in the system code page on Windows,
    // where std::filesystem would give them in UTF-8.
    std::vector<std::string> SavedNames() const {
        std::vector<std::string> names;
#ifdef _WIN32
        WIN32_FIND_DATAA found;
        const HANDLE search = FindFirstFileA((dir_ + "My Videos\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do {
            const std::string name = found.cFileName;
            if (name != "." && name != "..")
                names.push_back(name);
        } while (FindNextFileA(search, &found));
        FindClose(search);
#else
        if (std::filesystem::exists(dir_ + "My Videos"))
            for (const auto& entry : std::filesystem::directory_iterator(dir_ + "My Videos"))
                names.push_back(entry.path().filename().string());
#endif
        return names;
    }
    // The requests for this path (query left out), in order.
    std::vector<VideoService::Request> RequestsFor(const std::string& path) const {
        std::vector<VideoService::Request> found;
        for (const VideoService::Request& request : service_.Requests()) {
            const std::string requested = PathOf(request.target);
            if (requested.substr(0, requested.find('?')) == path)
                found.push_back(request);
        }
        return found;
    }
};

constexpr std::uint64_t ClipSize = 512 * 1024;

void ServeClip(VideoService& service, const std::string& path,
               const std::string& type = "video/mp4", const std::string& disposition = "") {
    service.SetMediaFile(path, {type, disposition, ClipSize});
}

std::string Page(const std::string& head, const std::string& body = "") {
    return "<!DOCTYPE html>\n<html>\n<head>\n" + head + "\n</head>\n<body>\n" + body +
           "\n</body>\n</html>\n";
}

struct SavedCase {
    std::string name;
    // Serves the link and its video; gives the link's path.
    std::function<std::string(VideoService&)> serve;
    std::string fileName;     // in "My Videos"
    std::string mediaPath;    // what the worker fetched
    std::string refererPath;  // the page the download says it came from; empty: none
    friend void PrintTo(const SavedCase& c, std::ostream* os) { *os << c.name; }
};

class PageVideoSaved : public PageVideoAttempt, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(PageVideoSaved, AsTheWatchPageIsSaved) {
    const SavedCase& c = GetParam();
    log_.answerYes = false;
    Attempt(Url(c.serve(service_)));

    EXPECT_TRUE(log_.messages.empty()) << log_.messages.front();
    ASSERT_EQ(log_.questions.size(), 1u);
    EXPECT_EQ(log_.questions[0].first, FinishedQuestion(SavedPath(c.fileName)));
    EXPECT_EQ(SavedNames(), std::vector<std::string>{c.fileName});
    EXPECT_EQ(ReadFile(SavedPath(c.fileName)), VideoService::SyntheticBytes(ClipSize));
    EXPECT_EQ(view_.gauge, 100);
    ExpectIdle();

    // The worker's request (the last for the video) names the page it was found on.
    const std::vector<VideoService::Request> media = RequestsFor(c.mediaPath);
    ASSERT_FALSE(media.empty());
    EXPECT_EQ(media.back().referer, c.refererPath.empty() ? "" : Url(c.refererPath));
    EXPECT_EQ(media.back().userAgent, "Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)");
}

const SavedCase SavedCases[] = {
    // The watch page is read as it always was, whatever else it names.
    {"WatchPageThatAlsoNamesAVideo",
     [](VideoService& s) {
         VideoService::Video watched;
         watched.id = "w4tchPage01";
         watched.size = ClipSize;
         s.AddVideo(watched);
         ServeClip(s, "/media/og.mp4");
         std::string page = VideoService::WatchPage(watched);
         page.insert(page.find("</head>"), R"(<meta property="og:video" content="/media/og.mp4">)");
         s.SetPage("/watching", page);
         return std::string("/watching");
     },
     "w4tchPage01.flv", "/videos/w4tchPage01.flv", ""},
    {"DirectLinkNamedByItsReply",
     [](VideoService& s) {
         ServeClip(s, "/files/clip", "video/webm", "attachment; filename=\"Our trip.webm\"");
         return std::string("/files/clip");
     },
     "Our trip.webm", "/files/clip", ""},
    {"DirectLinkNamedByItsPath",
     [](VideoService& s) {
         // The service matches the decoded path.
         ServeClip(s, "/files/Harbour at dusk.mov", "application/octet-stream");
         return std::string("/files/Harbour%20at%20dusk.mov");
     },
     "Harbour at dusk.mov", "/files/Harbour%20at%20dusk.mov", ""},
    {"OpenGraphNamedByItsTitle",
     [](VideoService& s) {
         ServeClip(s, "/media/og.mp4");
         s.SetPage("/article", Page(R"(<title>Site</title>
<meta property="og:title" content="Boats: a &quot;day&quot; out/in">
<meta content='/media/og.mp4' property='og:video'>)"));
         return std::string("/article");
     },
     "Boats_ a _day_ out_in.mp4", "/media/og.mp4", "/article"},
    // Its title runs over two lines: read from the page's raw text, the line end is a blank.
    {"VideoWithSources",
     [](VideoService& s) {
         ServeClip(s, "/media/clip.webm", "video/webm");
         s.SetPage("/sources", Page("<title>  Two\r\nsources </title>",
                                    R"(<video controls><source src="/live/clip.m3u8"
 type="application/x-mpegURL"><source type="video/webm" src="/media/clip.webm"></video>)"));
         return std::string("/sources");
     },
     "Two sources.webm", "/media/clip.webm", "/sources"},
    {"JsonLinkedData",
     [](VideoService& s) {
         ServeClip(s, "/media/ld.mp4");
         // The page names its video by a whole address, as such pages do.
         s.SetPageFunction("/ld", [&s](const std::string&) {
             return Page(R"(<title>Linked</title><script type="application/ld+json">
{"@context":"https://schema.org","@graph":[{"@type":"WebPage"},
 {"@type":"VideoObject","name":"x","contentUrl":")" +
                         s.BaseUrl() + R"(/media/ld.mp4"}]}</script>)");
         });
         return std::string("/ld");
     },
     "Linked.mp4", "/media/ld.mp4", "/ld"},
    // Moved before it names its video by a relative address: the address is the moved page's.
    {"RedirectedPageWithARelativeAddress",
     [](VideoService& s) {
         ServeClip(s, "/new/section/media/clip.mp4");
         s.SetRedirect("/old/article", "/new/section/article");
         s.SetPage("/new/section/article",
                   Page("<title>Moved</title>", R"(<video src="media/clip.mp4"></video>)"));
         return std::string("/old/article");
     },
     "Moved.mp4", "/new/section/media/clip.mp4", "/new/section/article"},
    // A title in the charset the page's reply declares ends up in the file names' own: UTF-8
    // on Linux, the system code page on Windows (1252 under Wine).
    {"TitleInTheDeclaredCharset",
     [](VideoService& s) {
         ServeClip(s, "/media/cafe.mp4");
         s.SetPage("/latin",
                   Page("<title>Caf\xE9 \x93noir\x94</title>",
                        R"(<video src="/media/cafe.mp4"></video>)"),
                   "text/html; Charset=\"Windows-1252\"");
         return std::string("/latin");
     },
#ifdef _WIN32
     "Caf\xE9 \x93noir\x94.mp4",
#else
     "Caf\xC3\xA9 \xE2\x80\x9Cnoir\xE2\x80\x9D.mp4",
#endif
     "/media/cafe.mp4", "/latin"},
    // No type, no extension: its reply's type says it is a video, and names its extension.
    // The title is still read in the page's charset, not in what the tried reply declares.
    {"TriedAddressAnsweredByAVideo",
     [](VideoService& s) {
         ServeClip(s, "/stream", "video/webm");
         s.SetPage("/tried",
                   Page("<title>Tri\xE9"
                        "d</title>\n"
                        R"(<meta property="og:video" content="/stream?id=7">)"),
                   "text/html; charset=iso-8859-1");
         return std::string("/tried");
     },
#ifdef _WIN32
     "Tri\xE9"
     "d.webm",
#else
     "Tri\xC3\xA9"
     "d.webm",
#endif
     "/stream", "/tried"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PageVideoSaved, ::testing::ValuesIn(SavedCases),
                         [](const auto& info) { return info.param.name; });

struct RefusedCase {
    std::string name;
    std::function<std::string(VideoService&)> serve;  // gives the link's path
    std::string message;
    std::string unrequested;  // a path no request may go to; empty: none
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
};

class PageVideoRefused : public PageVideoAttempt,
                         public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PageVideoRefused, SaysWhyAndKeepsNothing) {
    const RefusedCase& c = GetParam();
    Attempt(Url(c.serve(service_)));
    EXPECT_EQ(log_.messages, std::vector<std::string>{c.message});
    EXPECT_TRUE(log_.questions.empty());
    EXPECT_EQ(SavedNames(), std::vector<std::string>{});
    EXPECT_EQ(TGetPage::RunningCount(), 0);
    if (!c.unrequested.empty()) {
        EXPECT_TRUE(RequestsFor(c.unrequested).empty());
    }
    ExpectIdle();
}

const RefusedCase RefusedCases[] = {
    {"PageWhoseOnlyVideoIsAManifest",
     [](VideoService& s) {
         s.SetPage("/live/master.m3u8", "#EXTM3U\n", "application/vnd.apple.mpegurl");
         s.SetPage("/live", Page(R"(<meta property="og:video" content="/live/master.m3u8">)"));
         return std::string("/live");
     },
     PiecesText, "/live/master.m3u8"},
    {"LinkToAManifest",
     [](VideoService& s) {
         s.SetPage("/dash/stream", "<MPD/>", "application/dash+xml");
         return std::string("/dash/stream");
     },
     PiecesText, ""},
    {"TriedAddressAnsweredByAPage",
     [](VideoService& s) {
         s.SetPage("/player", Page("<title>A player</title>"));
         s.SetPage("/embeds", Page(R"(<meta property="og:video" content="/player?id=7">)"));
         return std::string("/embeds");
     },
     "The YouTube URL is not correct, Please Retype URL", ""},
    {"PageNamingNoVideo",
     [](VideoService& s) {
         s.SetPage("/plain", Page("<title>Text</title>", "<p>Nothing to play</p>"));
         return std::string("/plain");
     },
     "The YouTube URL is not correct, Please Retype URL", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, PageVideoRefused, ::testing::ValuesIn(RefusedCases),
                         [](const auto& info) { return info.param.name; });

// The window's thread never reads a direct link's body: the page fetch stops at the headers of
// a 200 MiB video and leaves the page file empty, and the worker fetches it whole.
TEST_F(PageVideoAttempt, LargeDirectLinkIsLeftToTheWorker) {
    constexpr std::uint64_t size = 200ull * 1024 * 1024;
    service_.SetMediaFile("/files/long.mp4", {"video/mp4", "", size});
    log_.answerYes = false;
    DroppedUrl = Url("/files/long.mp4");
    attempt_.Perform(WM_START_DOWNLOAD);
    EXPECT_EQ(std::filesystem::file_size(dir_ + "youtube.0"), 0u);
    EXPECT_TRUE(view_.panelShown);
    ASSERT_TRUE(WaitForTheEnd(std::chrono::minutes(5)));

    EXPECT_TRUE(log_.messages.empty());
    ASSERT_EQ(log_.questions.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(SavedPath("long.mp4")), size);
    // One request of the page fetch, one of the worker.
    EXPECT_EQ(RequestsFor("/files/long.mp4").size(), 2u);
    ExpectIdle();
}

}  // namespace
