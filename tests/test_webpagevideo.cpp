/*
 * Checks how a video is found in an ordinary web page and how a server's reply is judged. Small
 * pages are built around a fixed frame and read together with the address they finally came from;
 * the result is a kind, a full address, a type and a title. Resolving a relative address against a
 * base is then tested by itself, since the addresses found in a page depend on it. The last table
 * sorts replies into media, manifests and the rest by content type and address.
 */
#include <gtest/gtest.h>

#include <string>

#include "pageaddress.h"
#include "webpagevideo.h"

namespace {

constexpr const char* PageAddress = "https://www.example.com/articles/2024/clip.html?ref=feed";

// Puts the parts under test into a complete page, so the reader also has to get past a doctype, a
// charset, a title and ordinary text. Rows about a broken page or the title element write their
// whole page themselves.
std::string Page(const std::string& head, const std::string& body = "") {
    return "<!DOCTYPE html>\n<html lang=\"en\"><head>\n<meta charset=\"utf-8\">\n"
           "<title>A clip - Example News</title>\n" +
           head + "\n</head><body><div class=\"article\"><p>Text &amp; more.</p>" + body +
           "</div></body></html>\n";
}

struct ReaderCase {
    const char* name;
    friend void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }
    // Usually built by Page(); the first argument goes into the head and the second into the body.
    std::string page;
    // MediaFile is a whole file known by its type or extension. StreamsInPieces is a manifest or a
    // blob address. ToBeTried is an address that says too little to decide, and None means nothing
    // usable was found.
    PageVideo::Kind what;
    // The full address after entities or JSON escapes are decoded and the base is applied. A blob
    // address is given as it was written, and None goes with an empty one.
    std::string address;
    // Stays empty when the page states no type, even if the extension would suggest one. A stated
    // type is expected in lower case and without parameters: "Video/MP4; codecs=avc1" gives
    // "video/mp4".
    std::string type = "";
    // The same text as the title element in Page(), so the two must be changed together. Rows with
    // an Open Graph title or a page of their own override it; a blank Open Graph title falls back
    // to this one.
    std::string title = "A clip - Example News";
    // The address after redirects, not the one first asked for. Being last with a default, it can
    // be left out; a row that sets it must also spell out the type and title before it.
    std::string finalAddress = PageAddress;
};

class ReaderTable : public ::testing::TestWithParam<ReaderCase> {};

// The title is compared for pages without a video as well, so it has to be read whether or not an
// address is found.
TEST_P(ReaderTable, FindsTheVideoThePageNames) {
    const auto& c = GetParam();
    const PageVideo video = ReadPageVideo(c.page, c.finalAddress);
    EXPECT_EQ(video.What, c.what);
    EXPECT_EQ(video.Address, c.address);
    EXPECT_EQ(video.Type, c.type);
    EXPECT_EQ(video.Title, c.title);
    // What the page wrote is in the page, untouched.
    if (c.what != PageVideo::None) {
        // Address may differ from the page's text through decoding and resolving, so it can't be
        // searched for there. Written is the form that can: for "/media/v.webm" the page doesn't
        // contain the full address at all.
        EXPECT_NE(c.page.find(video.Written), std::string::npos) << video.Written;
    }
}

// Only scripts of this type are read as data. One row puts a text/javascript block with a
// VideoObject in front and still expects the address from the JSON-LD block after it.
const std::string JsonLd = "<script type=\"application/ld+json\">";

// Within one Open Graph group the secure address beats "og:video:url", which beats plain
// "og:video", whatever their order. A group typed as text/html or Flash is passed over. Between
// forms the first whole file wins, so a manifest or an undecided address gives way to a file found
// later: "/live/v.m3u8" in the head loses to "/v.mp4" in the body. With manifests alone, the first
// one is reported. Comments, scripts, textareas, audio and picture elements yield nothing, and
// neither does a tag the page never closes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderTable,
    ::testing::Values(
        ReaderCase{"OpenGraphSecureUrlFirst",
                   Page("<meta property=\"og:video\" content=\"http://cdn.example.com/a.mp4\">\n"
                        "<meta property=\"og:video:url\" content=\"http://cdn.example.com/b.mp4\">"
                        "<meta property=\"og:video:secure_url\" "
                        "content=\"https://cdn.example.com/c.mp4\">"
                        "<meta property=\"og:video:type\" content=\"video/mp4\">"),
                   PageVideo::MediaFile, "https://cdn.example.com/c.mp4", "video/mp4"},
        ReaderCase{
            "OpenGraphUrlBeforePlain",
            Page("<meta property=\"og:video\" content=\"https://cdn.example.com/a.mp4\">"
                 "<meta property=\"og:video:url\" content=\"https://cdn.example.com/b.mp4\">"),
            PageVideo::MediaFile, "https://cdn.example.com/b.mp4"},
        ReaderCase{
            "OpenGraphPlayerGroupPassedOver",
            Page("<meta property=\"og:video\" content=\"https://www.example.com/player?id=3\">"
                 "<meta property=\"og:video:type\" content=\"text/html\">"
                 "<meta property=\"og:video\" content=\"https://cdn.example.com/3\">"
                 "<meta property=\"og:video:type\" content=\"Video/MP4; codecs=avc1\">"),
            PageVideo::MediaFile, "https://cdn.example.com/3", "video/mp4"},
        ReaderCase{"FlashThenHtml5Video",
                   Page("<meta property=\"og:video\" content=\"https://www.example.com/p/v.swf\">"
                        "<meta property=\"og:video:type\" "
                        "content=\"application/x-shockwave-flash\">",
                        "<video controls src=\"/media/v.webm\"></video>"),
                   PageVideo::MediaFile, "https://www.example.com/media/v.webm"},
        ReaderCase{
            "EmbedPageThenLinkVideoSrc",
            Page("<meta property=\"og:video\" content=\"https://www.example.com/embed/8841\">"
                 "<link rel=\"image_src video_src\" href=\"/v/8841.flv\">"),
            PageVideo::MediaFile, "https://www.example.com/v/8841.flv"},
        ReaderCase{
            "AttributesInAnyOrderQuotingAndCase",
            Page("<META\n "
                 "CONTENT='https://cdn.example.com/v.mp4?a=1&amp;b=2&#38;c=3&#x26;d=4&#X26;e=5'"
                 "\tPROPERTY = og:video:URL >"),
            PageVideo::MediaFile, "https://cdn.example.com/v.mp4?a=1&b=2&c=3&d=4&e=5"},
        ReaderCase{"UnquotedNameAttribute",
                   Page("<meta name=og:video content=//cdn.example.com/v/clip.m4v />"),
                   PageVideo::MediaFile, "https://cdn.example.com/v/clip.m4v"},
        ReaderCase{"TwitterStream",
                   Page("<meta name=\"twitter:player\" content=\"https://www.example.com/tw/9\">"
                        "<meta name=\"twitter:player:stream\" content=\"/s/9\">"
                        "<meta name=\"twitter:player:stream:content_type\" "
                        "content=\"video/mp4\">"),
                   PageVideo::MediaFile, "https://www.example.com/s/9", "video/mp4"},
        ReaderCase{"JsonLdObject",
                   Page(JsonLd + "{\"@context\": \"https://schema.org\", \"@type\": "
                                 "\"VideoObject\", \"name\": \"A clip\", \"contentUrl\": "
                                 "\"https:\\/\\/cdn.example.com\\/ld\\/clip.mp4\", "
                                 "\"embedUrl\": \"https://www.example.com/embed/1\"}</script>"),
                   PageVideo::MediaFile, "https://cdn.example.com/ld/clip.mp4"},
        ReaderCase{"JsonLdInArrayAfterOtherObjects",
                   Page(JsonLd + "[{\"@type\": \"NewsArticle\", \"headline\": \"x\"},"
                                 " {\"contentUrl\": \"media/7\", \"encodingFormat\": \"mp4\","
                                 " \"@type\": [\"VideoObject\", \"CreativeWork\"]}]</script>"),
                   PageVideo::ToBeTried, "https://www.example.com/articles/2024/media/7"},
        ReaderCase{"JsonLdInGraph",
                   Page("<script type=\"text/javascript\">var a = {\"@type\": \"VideoObject\"};"
                        "</script>" +
                        JsonLd +
                        "{\"@graph\": [{\"@type\": \"WebPage\"}, {\"@type\": "
                        "\"schema:VideoObject\", \"encodingFormat\": \"video/webm\", "
                        "\"contentUrl\": \"https://cdn.example.com/g.webm\"}]}</script>"),
                   PageVideo::MediaFile, "https://cdn.example.com/g.webm", "video/webm"},
        ReaderCase{"SourcesFirstWholeFile",
                   Page("",
                        "<video poster=\"p.jpg\"><source src=\"/hls/v.m3u8\" "
                        "type=\"application/x-mpegURL\"><source type='video/webm' "
                        "src='/v/clip.webm'><source src=\"/v/clip.mp4\"></video>"),
                   PageVideo::MediaFile, "https://www.example.com/v/clip.webm", "video/webm"},
        ReaderCase{"SourceOutsideVideoIgnored",
                   Page("",
                        "<audio><source src=\"/a/b.mp3\"></audio><picture><source "
                        "srcset=\"x.webp\"></picture>"),
                   PageVideo::None, ""},
        ReaderCase{"RelativeToFinalAddress", Page("", "<video src=\"../media/clip.webm\">"),
                   PageVideo::MediaFile, "https://www.example.com/articles/media/clip.webm"},
        ReaderCase{"RelativeToBase",
                   Page("<base target=\"_top\"><base href=\"https://static.example.net/assets/\">"
                        "<base href=\"https://ignored.example.org/\">",
                        "<video src=\"v/clip.mp4\"></video>"),
                   PageVideo::MediaFile, "https://static.example.net/assets/v/clip.mp4"},
        ReaderCase{"RelativeBase",
                   Page("<base href=\"/media/\">", "<video src=\"clip.mov\"></video>"),
                   PageVideo::MediaFile, "https://www.example.com/media/clip.mov"},
        ReaderCase{"AfterRedirectTheFinalAddressCounts",
                   Page("", "<video src=\"clip.mp4\"></video>"), PageVideo::MediaFile,
                   "https://m.example.org/watch/clip.mp4", "", "A clip - Example News",
                   "https://m.example.org/watch/today"},
        ReaderCase{"FirstFormWins",
                   Page("<meta property=\"og:video\" content=\"/og.mp4\">",
                        "<video src=\"/html5.mp4\"></video>"),
                   PageVideo::MediaFile, "https://www.example.com/og.mp4"},
        ReaderCase{"OnlyAManifest",
                   Page("<meta property=\"og:video\" content=\"https://cdn.example.com/m.m3u8\">"),
                   PageVideo::StreamsInPieces, "https://cdn.example.com/m.m3u8"},
        ReaderCase{"OnlyABlobAndADashManifest",
                   Page("",
                        "<video src=\"blob:https://www.example.com/0f3a\"><source "
                        "src=\"/d/v.mpd\"></video>"),
                   PageVideo::StreamsInPieces, "blob:https://www.example.com/0f3a"},
        ReaderCase{"ManifestThenFile",
                   Page("<meta property=\"og:video\" content=\"/live/v.m3u8\">",
                        "<video><source src=\"/v.mp4\" type=\"video/mp4\"></video>"),
                   PageVideo::MediaFile, "https://www.example.com/v.mp4", "video/mp4"},
        ReaderCase{"AddressWithoutTypeOrExtensionIsTried",
                   Page("<meta property=\"og:video\" content=\"https://cdn.example.com/s/8841\">"),
                   PageVideo::ToBeTried, "https://cdn.example.com/s/8841"},
        ReaderCase{"NothingInCommentsScriptsOrOtherSchemes",
                   Page("<!-- <meta property=\"og:video\" content=\"/c.mp4\"> -->"
                        "<meta property=\"og:video\" content=\"javascript:play('x.mp4')\">"
                        "<meta property=\"og:video\" content=\"https:/no-host.mp4\">"
                        "<script>document.write('<video src=\"/s.mp4\"></video>');</script>",
                        "<textarea><video src=\"/t.mp4\"></textarea>"),
                   PageVideo::None, ""},
        ReaderCase{"NoVideo", Page("<link rel=\"stylesheet\" href=\"/s.css\">"), PageVideo::None,
                   ""},
        ReaderCase{"OpenGraphTitleDecoded",
                   Page("<meta property=\"og:title\" content=\"Tom &amp; Jerry &#8211;\n"
                        "  part&#xA0;2 &lt;3\">"),
                   PageVideo::None, "", "",
                   "Tom & Jerry \xE2\x80\x93 part\xC2\xA0"
                   "2 <3"},
        ReaderCase{"BlankOpenGraphTitle", Page("<meta property=\"og:title\" content=\" &#32; \">"),
                   PageVideo::None, ""},
        ReaderCase{"TitleElementAcrossLines",
                   "<html><head><TITLE>\n  Caf&eacute;\n  clips\n"
                   "</Title></head></html>",
                   PageVideo::None, "", "", "Caf\xC3\xA9 clips"},
        ReaderCase{"BrokenPageEndsInsideATag", "<title>x</title><video src=\"/v.mp4",
                   PageVideo::None, "", "", "x"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ResolveCase {
    const char* name;
    friend void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }
    // The base must be a full address with scheme and host; with "/relative" as base the result is
    // empty.
    std::string base, reference, expected;
};

class ResolveTable : public ::testing::TestWithParam<ResolveCase> {};

// Follows the usual rules for relative addresses and adds what browsers forgive: blanks around the
// address and line breaks inside it are dropped, and backslashes count as slashes. Blanks, quotes
// and bytes above 127 are percent-encoded, while an existing "%20" is kept and not encoded a
// second time.
TEST_P(ResolveTable, ResolvesAsBrowsersDo) {
    const auto& c = GetParam();
    // The result is in one settled form: the scheme is in lower case, a host without a path gets
    // "/", and the fragment is dropped, as it is never sent to a server.
    EXPECT_EQ(ResolveAddress(c.base, c.reference), c.expected);
}

constexpr const char* RfcBase = "http://a/b/c/d;p?q";

// The examples of RFC 3986, 5.4, and what pages write besides.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveTable,
    ::testing::Values(
        ResolveCase{"OtherScheme", RfcBase, "g:h", "g:h"},
        ResolveCase{"Sibling", RfcBase, "g", "http://a/b/c/g"},
        ResolveCase{"DotSibling", RfcBase, "./g", "http://a/b/c/g"},
        ResolveCase{"Folder", RfcBase, "g/", "http://a/b/c/g/"},
        ResolveCase{"Absolute", RfcBase, "/g", "http://a/g"},
        ResolveCase{"NetworkPath", RfcBase, "//g", "http://g/"},
        ResolveCase{"QueryOnly", RfcBase, "?y", "http://a/b/c/d;p?y"},
        ResolveCase{"WithQuery", RfcBase, "g?y", "http://a/b/c/g?y"},
        ResolveCase{"FragmentOnlyDropped", RfcBase, "#s", "http://a/b/c/d;p?q"},
        ResolveCase{"WithFragment", RfcBase, "g?y#s", "http://a/b/c/g?y"},
        ResolveCase{"Parameters", RfcBase, "g;x", "http://a/b/c/g;x"},
        ResolveCase{"Empty", RfcBase, "", "http://a/b/c/d;p?q"},
        ResolveCase{"Dot", RfcBase, ".", "http://a/b/c/"},
        ResolveCase{"Parent", RfcBase, "../g", "http://a/b/g"},
        ResolveCase{"Grandparent", RfcBase, "../../", "http://a/"},
        ResolveCase{"PastTheRoot", RfcBase, "../../../g", "http://a/g"},
        ResolveCase{"PastTheRootFromRoot", RfcBase, "/../g", "http://a/g"},
        ResolveCase{"DotsInNames", RfcBase, "g..", "http://a/b/c/g.."},
        ResolveCase{"DotsInside", RfcBase, "./g/.", "http://a/b/c/g/"},
        ResolveCase{"ParentInside", RfcBase, "g;x=1/../y", "http://a/b/c/y"},
        ResolveCase{"BlanksAroundAndBreaksInside", "https://h/p/", " \n v/a\n.mp4\t ",
                    "https://h/p/v/a.mp4"},
        ResolveCase{"Backslashes", "https://h/p/q", "\\v\\a.mp4", "https://h/v/a.mp4"},
        ResolveCase{"BlanksAndEightBitEncoded", "https://h/", "/a b\xC3\xA9.mp4?x=\"1\"",
                    "https://h/a%20b%C3%A9.mp4?x=%221%22"},
        ResolveCase{"PercentKept", "https://h/", "/a%20b.mp4", "https://h/a%20b.mp4"},
        ResolveCase{"SchemeCase", "https://h/", "HTTPS://cdn/x", "https://cdn/x"},
        ResolveCase{"HostWithoutPath", "https://h/", "https://cdn.example.com",
                    "https://cdn.example.com/"},
        ResolveCase{"NoAbsoluteBase", "/relative", "v.mp4", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReplyCase {
    const char* name;
    friend void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }
    // The content type is given as the header has it, with case, blanks and parameters. The
    // address matters only where the type is too general to decide.
    std::string contentType, address;
    ReplyContent expected;
};

class ReplyTable : public ::testing::TestWithParam<ReplyCase> {};

// A type that names something else outranks the address: text/html at "clip.mp4" is still a page,
// and a reply without a type is no video either.
TEST_P(ReplyTable, TellsADirectLinkToAVideo) {
    const auto& c = GetParam();
    EXPECT_EQ(ClassifyReply(c.contentType, c.address), c.expected);
    // The yes-or-no form must agree with the full answer. A manifest gives false, since saving it
    // would store a list of pieces and not the video.
    EXPECT_EQ(IsDirectVideoReply(c.contentType, c.address), c.expected == ReplyContent::Video);
}

// Audio counts as Video here, but "audio/x-mpegurl" must be recognised as a manifest before the
// general audio rule applies. For application/octet-stream the extension in the path decides, in
// any case: "Clip.MKV?token=1" is a video, while "get?name=clip.mp4" is not, because its extension
// is only in the query. A manifest sent as text/plain is known by ".m3u8".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyTable,
    ::testing::Values(ReplyCase{"Video", "video/mp4", "https://h/x", ReplyContent::Video},
                      ReplyCase{"TypeCaseAndParameters", " Video/WebM ; codecs=\"vp9\"",
                                "https://h/x", ReplyContent::Video},
                      ReplyCase{"Audio", "audio/mpeg", "https://h/song", ReplyContent::Video},
                      ReplyCase{"OctetStreamWithMediaExtension", "application/octet-stream",
                                "https://h/files/Clip.MKV?token=1", ReplyContent::Video},
                      ReplyCase{"OctetStreamExtensionOnlyInQuery", "application/octet-stream",
                                "https://h/get?name=clip.mp4", ReplyContent::NotVideo},
                      ReplyCase{"Page", "text/html; charset=utf-8", "https://h/clip.mp4",
                                ReplyContent::NotVideo},
                      ReplyCase{"Player", "application/x-shockwave-flash", "https://h/p.swf",
                                ReplyContent::NotVideo},
                      ReplyCase{"NoType", "", "https://h/clip.mp4", ReplyContent::NotVideo},
                      ReplyCase{"HlsType", "application/vnd.apple.mpegurl", "https://h/live",
                                ReplyContent::StreamsInPieces},
                      ReplyCase{"HlsAsAudioType", "audio/x-mpegurl", "https://h/live",
                                ReplyContent::StreamsInPieces},
                      ReplyCase{"DashType", "application/dash+xml", "https://h/live",
                                ReplyContent::StreamsInPieces},
                      ReplyCase{"ManifestAsText", "text/plain", "https://h/live/index.m3u8",
                                ReplyContent::StreamsInPieces}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
