#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include "httpclient.h"
#include "support/requestline.h"
#include "support/testing.h"
#include "support/videoservice.h"
#ifdef _WIN32
#include "winhttpcompletion.h"
#endif

namespace {

class StringStream : public OutputStream {
  public:
    void Write(const char* data, std::size_t size) override { bytes.append(data, size); }
    std::string bytes;
};

class FailingStream : public OutputStream {
  public:
    void Write(const char*, std::size_t) override { throw std::runtime_error("disk full"); }
};

// What a Get fails with; one that succeeds fails the test.
std::string FailureOf(HttpClient& client, const std::string& url, OutputStream& out) {
    try {
        client.Get(url, out);
    } catch (const HttpError& e) {
        return e.what();
    }
    ADD_FAILURE() << url << " was fetched";
    return {};
}

class HttpClientTest : public ::testing::Test {
  protected:
    HttpClientTest() : proxy_(std::nullopt) {
        video_.id = "abc";
        video_.size = 300 * 1024;
        service_.AddVideo(video_);
    }
    std::string Url(const std::string& path) const { return service_.BaseUrl() + path; }

    ScopedProxy proxy_;
    VideoService service_;
    VideoService::Video video_;
    HttpClient client_;
};

TEST_F(HttpClientTest, FollowsRedirectsAndReportsWork) {
    client_.HandleRedirects = true;
    std::int64_t announced = -2, last = 0;
    int beginCalls = 0;
    client_.OnWorkBegin = [&](std::int64_t n) {
        announced = n;
        ++beginCalls;
    };
    client_.OnWork = [&](std::int64_t n) {
        EXPECT_GE(n, last);
        last = n;
    };
    StringStream out;
    client_.Get(Url("/get_video?video_id=abc&l=212&t=" + video_.t + "&s=" + video_.sk), out);
    EXPECT_EQ(out.bytes, VideoService::SyntheticBytes(video_.size));
    EXPECT_EQ(beginCalls, 1);
    EXPECT_EQ(announced, static_cast<std::int64_t>(video_.size));
    EXPECT_EQ(last, static_cast<std::int64_t>(video_.size));
}

TEST_F(HttpClientTest, SendsTheConfiguredHeaders) {
    client_.Request.UserAgent = "Agent/1.0";
    client_.Request.Accept = "text/html, */*";
    service_.SetPage("/page", "hello");
    StringStream out;
    client_.Get(Url("/page"), out);
    EXPECT_EQ(out.bytes, "hello");
    ASSERT_FALSE(service_.Requests().empty());
    EXPECT_EQ(service_.Requests().back().userAgent, "Agent/1.0");
    EXPECT_EQ(service_.Requests().back().accept, "text/html, */*");
}

// Without an Accept of the caller's own any type is welcome, as libcurl says by itself.
TEST_F(HttpClientTest, WithoutAnAcceptOfItsOwnTakesAnyType) {
    service_.SetPage("/page", "hello");
    StringStream out;
    client_.Get(Url("/page"), out);
    ASSERT_FALSE(service_.Requests().empty());
    EXPECT_EQ(service_.Requests().back().accept, "*/*");
    EXPECT_EQ(service_.Requests().back().contentType, "");
}

// A Get's connection ends with it: no server is kept waiting for a next request that will not
// come (stopping the loopback service waits for each connection it has open).
TEST_F(HttpClientTest, ConnectionEndsWithTheGet) {
    auto service = std::make_unique<VideoService>();
    service->SetPage("/page", "hello");
    StringStream out;
    client_.Get(service->BaseUrl() + "/page", out);
    EXPECT_EQ(out.bytes, "hello");
    const auto started = std::chrono::steady_clock::now();
    service.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

// A dragged link may end in a fragment (#t=90): it names a place in the page for the browser,
// and neither client sends it, directly or through a proxy. (Under Wine the WinHTTP client asks
// in HTTP/1.0, so that a reply cut short is told by its length: see HttpClientCutReply.)
TEST_F(HttpClientTest, TheFragmentIsNeverSent) {
    const std::string version = RunningUnderWine() ? " HTTP/1.0" : " HTTP/1.1";
    RequestLineServer server;
    StringStream out;
    client_.Get(server.BaseUrl() + "/watch?v=abc#t=90", out);
    EXPECT_EQ(out.bytes, "page");
    EXPECT_EQ(server.LastRequestLine(), "GET /watch?v=abc" + version);

    HttpClient proxied;
    proxied.ProxyParams.ProxyServer = "127.0.0.1";
    proxied.ProxyParams.ProxyPort = server.Port();
    proxied.Get("http://www.youtube.com/watch#top", out);
    EXPECT_EQ(server.LastRequestLine(), "GET http://www.youtube.com/watch" + version);
}

// A Content-Length past any 64-bit count is refused before a byte is handed on, not read as
// whatever the count wraps to, nor as no length at all. The length is 2^64, one past what an
// unsigned 64-bit count holds, written as raw bytes: a server library would announce a length
// of its own size_t, which on a 32-bit build is an ordinary 4294967295.
TEST_F(HttpClientTest, LengthPastAnyCountIsRefused) {
    RequestLineServer server([](const std::string&) {
        return std::vector<RequestLineServer::Piece>{
            {std::chrono::milliseconds(0),
             "HTTP/1.1 200 OK\r\nContent-Type: video/x-flv\r\n"
             "Content-Length: 18446744073709551616\r\nConnection: close\r\n\r\n"
             "FLV\x01 the first bytes of a body that goes on past any count"}};
    });
    bool begun = false;
    client_.OnWorkBegin = [&begun](std::int64_t) { begun = true; };
    StringStream out;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/videos/abc.flv";
    EXPECT_EQ(FailureOf(client_, url, out), "the reply's length is too large");
    EXPECT_FALSE(begun);
    EXPECT_TRUE(out.bytes.empty());
}

// Every hop goes through the client's own check of an address, not only through what the HTTP
// library makes of it: WinHTTP would follow a Location with a blank in it, libcurl escape it.
TEST_F(HttpClientTest, RedirectToAnAddressTheCheckRefusesEndsTheGet) {
    client_.HandleRedirects = true;
    service_.SetRedirect("/moved", Url("/a b"));
    service_.SetPage("/a b", "not to be fetched");
    StringStream out;
    EXPECT_EQ(FailureOf(client_, Url("/moved"), out),
              "redirected: the address contains blanks or control characters");
    EXPECT_EQ(service_.Requests().size(), 1u);
    EXPECT_TRUE(out.bytes.empty());
}

TEST_F(HttpClientTest, BodyWithoutLengthAnnouncesUnknownSize) {
    video_.delivery = VideoService::Delivery::WithoutLength;
    service_.AddVideo(video_);
    std::int64_t announced = 0;
    client_.OnWorkBegin = [&](std::int64_t n) { announced = n; };
    StringStream out;
    client_.Get(Url("/videos/abc.flv"), out);
    EXPECT_EQ(out.bytes.size(), video_.size);
    EXPECT_EQ(announced, -1);
}

struct FailureCase {
    const char* name;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
    std::function<void(VideoService&, VideoService::Video&)> arrange;
    std::string path;
};

class HttpClientFailures : public HttpClientTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HttpClientFailures, ThrowsHttpError) {
    GetParam().arrange(service_, video_);
    client_.HandleRedirects = true;
    client_.ReadTimeout = 500;
    StringStream out;
    EXPECT_THROW(client_.Get(Url(GetParam().path), out), HttpError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientFailures,
    ::testing::Values(
        FailureCase{"NotFound", [](auto&, auto&) {}, "/nothing-here"},
        FailureCase{"ServerError", [](auto& s, auto&) { s.SetStatus("/boom", 500); }, "/boom"},
        FailureCase{"CutShort",
                    [](auto& s, auto& v) {
                        v.delivery = VideoService::Delivery::DropMidBody;
                        s.AddVideo(v);
                    },
                    "/videos/abc.flv"},
        FailureCase{"Stall",
                    [](auto& s, auto& v) {
                        v.delivery = VideoService::Delivery::Stall;
                        s.AddVideo(v);
                    },
                    "/videos/abc.flv"},
        FailureCase{"RedirectLoop",
                    [](auto& s, auto&) {
                        s.SetRedirect("/a", "/b");
                        s.SetRedirect("/b", "/a");
                    },
                    "/a"},
        FailureCase{"RedirectToFile",
                    [](auto& s, auto&) { s.SetRedirect("/r", "file:///etc/passwd"); }, "/r"},
        FailureCase{"BlankInAddress", [](auto&, auto&) {}, "/a b"},
        FailureCase{"ControlCharacterInAddress", [](auto&, auto&) {}, "/a\r\nX-Evil: 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, RefusedConnectionAndForeignSchemesThrow) {
    StringStream out;
    EXPECT_THROW(client_.Get("http://127.0.0.1:1/", out), HttpError);
    EXPECT_THROW(client_.Get("file:///etc/passwd", out), HttpError);
    // No scheme: refused before anything is looked up.
    EXPECT_THROW(client_.Get("Funny_cat_video", out), HttpError);
    EXPECT_THROW(client_.Get("127.0.0.1:1/x", out), HttpError);
    EXPECT_TRUE(out.bytes.empty());
}

TEST_F(HttpClientTest, ProxyPortOutOfRangeFailsInsteadOfGuessing) {
    client_.ProxyParams.ProxyServer = "127.0.0.1";
    client_.ProxyParams.ProxyPort = 70000;
    StringStream out;
    EXPECT_THROW(client_.Get(Url("/videos/abc.flv"), out), HttpError);
    EXPECT_TRUE(service_.Requests().empty());
}

TEST_F(HttpClientTest, FailedWriteThrows) {
    FailingStream out;
    EXPECT_THROW(client_.Get(Url("/videos/abc.flv"), out), HttpError);
}

TEST_F(HttpClientTest, DisconnectFromAnotherThreadEndsTheTransfer) {
    video_.delivery = VideoService::Delivery::Stall;
    service_.AddVideo(video_);
    StringStream out;
    std::thread stopper([this] {
        while (!client_.Connected())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        client_.Disconnect();
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(client_.Get(Url("/videos/abc.flv"), out), HttpError);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(client_.Connected());
}

// What has arrived is handed on while the server is silent, not held back until a whole read
// block is there: on a slow network the gauge moves, and Stop finds the bytes so far written.
TEST_F(HttpClientTest, BytesBeforeASilenceAreHandedOnAtOnce) {
    video_.delivery = VideoService::Delivery::Stall;  // half of the body, then nothing
    service_.AddVideo(video_);
    const std::int64_t half = static_cast<std::int64_t>(video_.size / 2);
    std::atomic<std::int64_t> reported{0};
    client_.OnWork = [&reported](std::int64_t count) { reported = count; };
    std::thread stopper([this, &reported, half] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (reported.load() < half && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        client_.Disconnect();
    });
    StringStream out;
    EXPECT_THROW(client_.Get(Url("/videos/abc.flv"), out), HttpError);
    stopper.join();
    EXPECT_EQ(reported.load(), half);
    ASSERT_EQ(out.bytes.size(), video_.size / 2);
    EXPECT_TRUE(out.bytes == VideoService::SyntheticBytes(video_.size).substr(0, video_.size / 2))
        << "the bytes handed on are not the body's first half";
}

TEST_F(HttpClientTest, DisconnectBeforeGetEndsThatGetOnly) {
    service_.SetPage("/page", "hello");
    StringStream out;
    client_.Disconnect();
    EXPECT_THROW(client_.Get(Url("/page"), out), HttpError);
    client_.Get(Url("/page"), out);
    EXPECT_EQ(out.bytes, "hello");
}

TEST_F(HttpClientTest, UsesTheGivenProxyAndNeverTheEnvironment) {
    // The environment names a dead proxy; the client must ignore it.
    ScopedEnvironment dead("http_proxy", "http://127.0.0.1:1");
    service_.SetPage("/page", "via proxy");
    client_.ProxyParams.ProxyServer = "127.0.0.1";
    client_.ProxyParams.ProxyPort = service_.Port();
    StringStream out;
    client_.Get("http://www.youtube.com/page", out);
    EXPECT_EQ(out.bytes, "via proxy");
    EXPECT_EQ(service_.Requests().back().target, "http://www.youtube.com/page");
    EXPECT_EQ(service_.Requests().back().host, "www.youtube.com");

    HttpClient direct;
    StringStream again;
    direct.Get(Url("/page"), again);
    EXPECT_EQ(again.bytes, "via proxy");
}

}  // namespace

namespace {

using std::chrono::milliseconds;

// The client's cookies: kept from reply to reply, redirect hops included, for the client's
// life only, and never on disk.
TEST_F(HttpClientTest, CookieSetOnARedirectIsSentOnTheNextHopAndLaterGets) {
    TemporaryFolder folder;
    ScopedCurrentDirectory cwd(folder.Path());
    client_.HandleRedirects = true;
    service_.SetPageRequiringCookie("/gated", "session=s3cr3t", "behind the gate");
    service_.SetPage("/later", "later page");

    StringStream out;
    client_.Get(Url("/gated"), out);
    EXPECT_EQ(out.bytes, "behind the gate");
    StringStream later;
    client_.Get(Url("/later"), later);
    ASSERT_FALSE(service_.Requests().empty());
    EXPECT_EQ(service_.Requests().back().cookie, "session=s3cr3t");

    // Another client starts empty.
    HttpClient other;
    StringStream fresh;
    other.Get(Url("/later"), fresh);
    EXPECT_EQ(service_.Requests().back().cookie, "");
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST_F(HttpClientTest, WithoutCookiesAGatedPageLoopsAndFails) {
    client_.HandleRedirects = true;
    client_.AllowCookies = false;
    service_.SetPageRequiringCookie("/gated", "session=s3cr3t", "behind the gate");
    StringStream out;
    EXPECT_THROW(client_.Get(Url("/gated"), out), HttpError);
}

// The read time-out bounds each wait for data, not the whole transfer.
TEST_F(HttpClientTest, SlowButLiveServerIsReadUnderThePageTimeOut) {
    client_.ReadTimeout = 10000;
    service_.SetSlowReply(
        "/slow", {milliseconds(6000), milliseconds(6000), milliseconds(0), "slow but complete"});
    StringStream out;
    client_.Get(Url("/slow"), out);
    EXPECT_EQ(out.bytes, "slow but complete");
}

// The clock starts again with each hop's request: neither wait below reaches the time-out,
// though the two together, and the whole chain, last longer than it.
TEST_F(HttpClientTest, SlowButLiveRedirectChainIsFollowed) {
    client_.HandleRedirects = true;
    client_.ReadTimeout = 2000;
    service_.SetSlowRedirect(
        "/moved", "/slow",
        {milliseconds(0), milliseconds(1500), milliseconds(0), std::string(4096, 'r')});
    service_.SetSlowReply("/slow", {milliseconds(1500), milliseconds(0), milliseconds(0),
                                    "arrived after a slow hop"});
    StringStream out;
    const auto started = std::chrono::steady_clock::now();
    client_.Get(Url("/moved"), out);
    EXPECT_EQ(out.bytes, "arrived after a slow hop");
    EXPECT_GE(std::chrono::steady_clock::now() - started, milliseconds(2900));
    ASSERT_EQ(service_.Requests().size(), 2u);
    EXPECT_EQ(service_.Requests().back().target, "/slow");
}

struct SilenceCase {
    const char* name;
    friend void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.name; }
    VideoService::SlowReply reply;
    bool behindRedirect;
};

class HttpClientSilence : public HttpClientTest,
                          public ::testing::WithParamInterface<SilenceCase> {};

// Each reply would arrive complete if the client waited; a silence longer than the time-out
// anywhere must end the Get instead.
TEST_P(HttpClientSilence, LongerThanTheReadTimeOutFails) {
    client_.HandleRedirects = true;
    client_.ReadTimeout = 600;
    service_.SetSlowReply("/slow", GetParam().reply);
    service_.SetRedirect("/hop", "/slow");
    StringStream out;
    const auto started = std::chrono::steady_clock::now();
    // Both clients say it in the same words.
    EXPECT_EQ(FailureOf(client_, Url(GetParam().behindRedirect ? "/hop" : "/slow"), out),
              "read timed out");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
}

const std::string SlowBody(64 * 1024, 'x');

const SilenceCase Silences[] = {
    {"BeforeTheHeaders", {milliseconds(3000), milliseconds(0), milliseconds(0), SlowBody}, false},
    {"BetweenHeadersAndBody",
     {milliseconds(0), milliseconds(3000), milliseconds(0), SlowBody},
     false},
    {"InTheMiddleOfTheBody",
     {milliseconds(0), milliseconds(0), milliseconds(3000), SlowBody},
     false},
    {"OnARedirectHop", {milliseconds(3000), milliseconds(0), milliseconds(0), SlowBody}, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, HttpClientSilence, ::testing::ValuesIn(Silences),
                         [](const auto& info) { return std::string(info.param.name); });

class HttpClientStop : public HttpClientTest, public ::testing::WithParamInterface<SilenceCase> {};

// Stop from another thread ends the Get at once wherever the server has fallen silent, with no
// read time-out to end it otherwise. The libcurl client sees the request at its next progress
// call, which comes about once a second while nothing arrives.
TEST_P(HttpClientStop, DuringASilenceEndsTheGet) {
    client_.HandleRedirects = true;
    service_.SetSlowReply("/slow", GetParam().reply);
    service_.SetRedirect("/hop", "/slow");
    std::chrono::steady_clock::time_point stopped;
    std::thread stopper([this, &stopped] {
        while (!client_.Connected())
            std::this_thread::sleep_for(milliseconds(1));
        std::this_thread::sleep_for(milliseconds(300));
        stopped = std::chrono::steady_clock::now();
        client_.Disconnect();
    });
    StringStream out;
    EXPECT_THROW(client_.Get(Url(GetParam().behindRedirect ? "/hop" : "/slow"), out), HttpError);
    const auto ended = std::chrono::steady_clock::now();
    stopper.join();
    EXPECT_GE(ended, stopped);
    EXPECT_LT(ended - stopped, milliseconds(1500));
    EXPECT_FALSE(client_.Connected());
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpClientStop, ::testing::ValuesIn(Silences),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using Piece = RequestLineServer::Piece;
using Cut = RequestLineServer::Cut;

class HttpClientCutReply : public ::testing::TestWithParam<Cut> {
  protected:
    ScopedProxy proxy_{std::nullopt};
};

// A reply whose connection drops before its body is over fails the Get, chunked or not: the
// bytes so far are no video. libcurl checks the chunks itself (its error 18), and so does
// Windows' WinHTTP; Wine's takes the end of data for the end of a chunked body, and there the
// WinHTTP client asks in HTTP/1.0, which the server answers with the length.
TEST_P(HttpClientCutReply, FailsTheGet) {
    RequestLineServer server([cut = GetParam()](const std::string& request) {
        return RequestLineServer::VideoCutShort(request, cut);
    });
    HttpClient client;
    client.ReadTimeout = 5000;
    StringStream out;
    const std::string failure = FailureOf(client, server.BaseUrl() + "/videos/abc.flv", out);
    EXPECT_NE(failure, "");
    EXPECT_NE(failure, "read timed out");
    EXPECT_LT(out.bytes.size(), RequestLineServer::CutVideoSize);
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpClientCutReply,
                         ::testing::Values(Cut::InsideAPiece, Cut::BetweenPieces),
                         [](const auto& info) { return RequestLineServer::CutName(info.param); });

// A Content-Length of any width is read as the shared parser reads it: leading zeros included,
// past the 32 characters a fixed buffer would hold.
TEST(HttpClientLength, ManyLeadingZerosAreStillTheLength) {
    ScopedProxy proxy(std::nullopt);
    const std::string length = std::string(60, '0') + "4";
    RequestLineServer server([&length](const std::string&) {
        return std::vector<Piece>{
            {std::chrono::milliseconds(0),
             "HTTP/1.1 200 OK\r\nContent-Length: " + length + "\r\nConnection: close\r\n\r\npage"}};
    });
    HttpClient client;
    std::int64_t announced = -2;
    client.OnWorkBegin = [&announced](std::int64_t n) { announced = n; };
    StringStream out;
    client.Get(server.BaseUrl() + "/page", out);
    EXPECT_EQ(out.bytes, "page");
    EXPECT_EQ(announced, 4);
}

// A writer slower than the network, and pieces arriving about as often as the client hands
// bytes on when the network is slow, each in many small chunks: the hand-over comes while the
// callbacks are reading. Every run's bytes must be the body's, in order.
class SlowStream : public OutputStream {
  public:
    // About 3 MB/s: a piece of 64 KiB takes a good part of the time to the next.
    void Write(const char* data, std::size_t size) override {
        std::this_thread::sleep_for(std::chrono::microseconds(size / 3));
        bytes.append(data, size);
    }
    std::string bytes;
};

TEST(HttpClientHandOver, PiecesAboutAsOftenAsTheHandOverKeepTheirBytes) {
    ScopedProxy proxy(std::nullopt);
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> pause(40, 60), pieceSize(8 * 1024, 64 * 1024),
        chunkSize(1, 256), byte(0, 255);
    std::string body;
    std::vector<Piece> pieces{{std::chrono::milliseconds(0),
                               "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n"
                               "Connection: close\r\n\r\n"}};
    for (int piece = 0; piece < 8; ++piece) {
        std::string chunks;
        for (int left = pieceSize(random); left > 0;) {
            const int size = std::min(left, chunkSize(random));
            std::string bytes;
            for (int n = 0; n < size; ++n)
                bytes += static_cast<char>(byte(random));
            char line[16];
            std::snprintf(line, sizeof line, "%x\r\n", static_cast<unsigned>(size));
            chunks += line + bytes + "\r\n";
            body += bytes;
            left -= size;
        }
        pieces.push_back({std::chrono::milliseconds(pause(random)), chunks});
    }
    pieces.back().bytes += "0\r\n\r\n";
    RequestLineServer server([&pieces](const std::string&) { return pieces; });
    for (int run = 0; run < 12; ++run) {
        HttpClient client;
        SlowStream out;
        client.Get(server.BaseUrl() + "/video", out);
        ASSERT_EQ(out.bytes.size(), body.size()) << "run " << run;
        ASSERT_TRUE(out.bytes == body) << "run " << run << ": the bytes differ from the body's";
    }
}

#ifdef _WIN32
// A body in pieces of one byte: each is one query and one read, mostly completed at once inside
// the call that asked for it. The callbacks must not nest once per piece (each level is stack
// of WinHTTP's and ours), only as deep as one callback inside another.
TEST(WinHttpCallbacks, NestAtMostTwoDeepOnPiecesOfOneByte) {
    ScopedProxy proxy(std::nullopt);
    std::string body, chunks;
    for (int i = 0; i < 20000; ++i) {
        body += static_cast<char>('a' + i % 26);
        chunks += "1\r\n" + body.substr(body.size() - 1) + "\r\n";
    }
    RequestLineServer server([&chunks](const std::string&) {
        return std::vector<Piece>{
            {std::chrono::milliseconds(0),
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + chunks +
                 "0\r\n\r\n"}};
    });
    HttpClient client;
    StringStream out;
    client.Get(server.BaseUrl() + "/video", out);
    EXPECT_TRUE(out.bytes == body) << "the body's bytes differ";
    EXPECT_GE(DeepestCallbackNesting(), 1);
    EXPECT_LE(DeepestCallbackNesting(), 2);
}
#endif

}  // namespace
