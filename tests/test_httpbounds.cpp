#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "httpclient.h"
#include "support/requestline.h"
#include "support/testing.h"
#include "support/videoservice.h"

// How far a Get goes: its body and its time bounded when the caller says so, a redirect's own
// body cut off, and each redirect's Location read against the address it came from.

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

class StringStream : public OutputStream {
  public:
    void Write(const char* data, std::size_t size) override { bytes.append(data, size); }
    std::string bytes;
};

// Ends a Get that is still running after the limit, so that a client that would wait for ever
// fails the case instead of hanging the suite.
class Watchdog {
  public:
    Watchdog(HttpClient& client, milliseconds limit)
        : thread_([this, &client, limit] {
              const auto until = Clock::now() + limit;
              while (!done_ && Clock::now() < until)
                  std::this_thread::sleep_for(milliseconds(20));
              if (!done_)
                  client.Disconnect();
          }) {}
    ~Watchdog() {
        done_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

constexpr std::int64_t Limit = 1024 * 1024;
constexpr int TimeLimit = 3000;

struct BoundCase {
    const char* name;
    friend void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }
    // Arranges the reply and gives its path.
    std::function<std::string(VideoService&)> arrange;
    std::string failure;
};

class HttpClientBounds : public ::testing::TestWithParam<BoundCase> {
  protected:
    ScopedProxy proxy_{std::nullopt};
    VideoService service_;
};

// Each reply would go on far longer than the limits allow; each Get ends within them, with
// nothing past the size limit handed on.
TEST_P(HttpClientBounds, EndsWithinTheLimits) {
    HttpClient client;
    client.HandleRedirects = true;
    client.ReadTimeout = 2000;
    client.BodyLimit = Limit;
    client.TotalTimeout = TimeLimit;
    const std::string url = service_.BaseUrl() + GetParam().arrange(service_);
    StringStream out;
    std::string failure = "fetched";
    const auto started = Clock::now();
    {
        Watchdog watchdog(client, milliseconds(30000));
        try {
            client.Get(url, out);
        } catch (const HttpError& e) {
            failure = e.what();
        }
    }
    EXPECT_EQ(failure, GetParam().failure);
    EXPECT_LE(static_cast<std::int64_t>(out.bytes.size()), Limit);
    // A generous bound: the limit itself, and a loaded machine's slack.
    EXPECT_LT(Clock::now() - started, milliseconds(TimeLimit + 5000));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpClientBounds,
    ::testing::Values(
        BoundCase{"EndlessAtFullSpeed",
                  [](VideoService& s) {
                      s.SetEndlessReply("/endless", {});
                      return std::string("/endless");
                  },
                  PastBodyLimit},
        BoundCase{"AnnouncedPastTheLimit",
                  [](VideoService& s) {
                      VideoService::Video large;
                      large.id = "large";
                      large.size = std::uint64_t{1} << 30;
                      s.AddVideo(large);
                      return std::string("/videos/large.flv");
                  },
                  PastBodyLimit},
        BoundCase{"DrippingUnderTheReadTimeOut",
                  [](VideoService& s) {
                      s.SetEndlessReply("/drip", {"", 1, milliseconds(200)});
                      return std::string("/drip");
                  },
                  PastTotalTimeout},
        // Each hop well under the read time-out, the two together past the time limit.
        BoundCase{"SlowHopsTogetherPastTheTimeLimit",
                  [](VideoService& s) {
                      s.SetSlowRedirect(
                          "/moved", "/slow",
                          {milliseconds(1800), milliseconds(0), milliseconds(0), "moved"});
                      s.SetSlowReply(
                          "/slow", {milliseconds(1800), milliseconds(0), milliseconds(0), "late"});
                      return std::string("/moved");
                  },
                  PastTotalTimeout}),
    [](const auto& info) { return std::string(info.param.name); });

class HttpClientLimits : public ::testing::Test {
  protected:
    std::string Url(const std::string& path) const { return service_.BaseUrl() + path; }

    ScopedProxy proxy_{std::nullopt};
    VideoService service_;
    HttpClient client_;
};

// The limit is the most that passes, not the first size refused.
TEST_F(HttpClientLimits, ABodyOfExactlyTheLimitIsFetchedWhole) {
    client_.BodyLimit = Limit;
    const std::string page(static_cast<std::size_t>(Limit), 'p');
    service_.SetPage("/page", page);
    StringStream out;
    client_.Get(Url("/page"), out);
    EXPECT_TRUE(out.bytes == page) << out.bytes.size() << " bytes fetched";
}

// No time limit and no size limit here: only the cap on a redirect's own body lets the Get go
// on to the page the redirect names.
TEST_F(HttpClientLimits, ARedirectWithAnEndlessBodyIsFollowed) {
    client_.HandleRedirects = true;
    client_.ReadTimeout = 5000;
    service_.SetEndlessReply("/hop", {"/page"});
    service_.SetPage("/page", "the page behind the hop");
    StringStream out;
    Watchdog watchdog(client_, milliseconds(30000));
    client_.Get(Url("/hop"), out);
    EXPECT_EQ(out.bytes, "the page behind the hop");
}

struct LocationCase {
    const char* name;
    friend void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }
    std::string from;      // the target first asked for
    std::string location;  // '@' stands for the server's host and port
    std::string to;        // the target the redirect leads to
};

class HttpClientRedirectTargets : public ::testing::TestWithParam<LocationCase> {
  protected:
    ScopedProxy proxy_{std::nullopt};
};

// The first request is sent on with the row's Location, every later one gets a page: the
// request that follows the redirect shows where it led.
TEST_P(HttpClientRedirectTargets, LeadWhereTheLocationSays) {
    std::atomic<int> requests{0};
    std::atomic<int> port{0};
    RequestLineServer server([&requests, &port](const std::string&) {
        if (requests++ > 0)
            return std::vector<RequestLineServer::Piece>{
                {milliseconds(0),
                 "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\npage"}};
        std::string location = GetParam().location;
        if (const std::size_t at = location.find('@'); at != std::string::npos)
            location.replace(at, 1, "127.0.0.1:" + std::to_string(port.load()));
        return std::vector<RequestLineServer::Piece>{
            {milliseconds(0), "HTTP/1.1 302 Found\r\nLocation: " + location +
                                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"}};
    });
    port = server.Port();
    HttpClient client;
    client.HandleRedirects = true;
    client.ReadTimeout = 5000;
    StringStream out;
    client.Get(server.BaseUrl() + GetParam().from, out);
    EXPECT_EQ(out.bytes, "page");
    EXPECT_EQ(requests.load(), 2);
    // The request line without its version: Wine's client asks in HTTP/1.0.
    const std::string line = server.LastRequestLine();
    EXPECT_EQ(line.substr(0, line.rfind(' ')), "GET " + GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, HttpClientRedirectTargets,
    ::testing::Values(LocationCase{"Absolute", "/a/b?y", "http://@/x/y?z", "/x/y?z"},
                      LocationCase{"SchemeRelative", "/a/b?y", "//@/s?t", "/s?t"},
                      LocationCase{"AbsolutePath", "/a/b?y", "/p/q", "/p/q"},
                      LocationCase{"RelativePath", "/dir/a", "b", "/dir/b"},
                      LocationCase{"RelativePathWithQuery", "/a/b/c?y", "d?x=1", "/a/b/d?x=1"},
                      LocationCase{"QueryOnly", "/a/b?y", "?x=1", "/a/b?x=1"},
                      LocationCase{"ParentFolder", "/a/b/c", "../d", "/a/d"},
                      LocationCase{"PastTheRoot", "/a/b", "../../../g", "/g"},
                      LocationCase{"SameFolder", "/a/b", "./c", "/a/c"},
                      LocationCase{"DotSegmentsInAnAbsolutePath", "/a/b", "/x/./y/../z", "/x/z"},
                      LocationCase{"FragmentOnly", "/a/b?y", "#frag", "/a/b?y"},
                      LocationCase{"PathAndFragment", "/a/b", "c#frag", "/a/c"},
                      LocationCase{"Empty", "/a/b?y", "", "/a/b?y"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
