#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "httpclient.h"
#include "support/testing.h"
#include "support/videoservice.h"

// What a Get tells of its final reply before the body, and a caller ending the Get there: the
// page fetch looks at a link this way before it would read a video's body on the window's
// thread.

namespace {

class StringStream : public OutputStream {
  public:
    void Write(const char* data, std::size_t size) override { bytes.append(data, size); }
    std::string bytes;
};

class ReplyHeadersTest : public ::testing::Test {
  protected:
    ReplyHeadersTest() : proxy_(std::nullopt) {
        client_.HandleRedirects = true;
        // A Get the hook failed to end shows as a failure, not as a suite that hangs.
        client_.TotalTimeout = 60000;
    }
    std::string Url(const std::string& path) const { return service_.BaseUrl() + path; }

    ScopedProxy proxy_;
    VideoService service_;
    HttpClient client_;
};

struct HeadersCase {
    std::string name;
    std::function<void(VideoService&)> serve;
    std::string path;           // what is asked for
    HttpReplyHeaders expected;  // FinalAddress as a path
    friend void PrintTo(const HeadersCase& c, std::ostream* os) { *os << c.name; }
};

class ReplyHeadersRead : public ReplyHeadersTest,
                         public ::testing::WithParamInterface<HeadersCase> {};

// Read once, on the final reply, before the stream has a byte, and kept as LastReply; the body
// still comes whole.
TEST_P(ReplyHeadersRead, OnTheFinalReplyBeforeItsBody) {
    const HeadersCase& c = GetParam();
    c.serve(service_);
    StringStream out;
    std::vector<HttpReplyHeaders> seen;
    client_.OnReplyHeaders = [&](const HttpReplyHeaders& reply) {
        EXPECT_EQ(out.bytes.size(), 0u) << "the body came before its headers were shown";
        seen.push_back(reply);
        return true;
    };
    client_.Get(Url(c.path), out);
    ASSERT_EQ(seen.size(), 1u);
    for (const HttpReplyHeaders& reply : {seen[0], client_.LastReply()}) {
        EXPECT_EQ(reply.Status, c.expected.Status);
        EXPECT_EQ(reply.FinalAddress, Url(c.expected.FinalAddress));
        EXPECT_EQ(reply.ContentType, c.expected.ContentType);
        EXPECT_EQ(reply.ContentDisposition, c.expected.ContentDisposition);
        EXPECT_EQ(reply.ContentLength, c.expected.ContentLength);
    }
    EXPECT_EQ(static_cast<std::int64_t>(out.bytes.size()), c.expected.ContentLength);
}

const HeadersCase HeadersCases[] = {
    {"FileAfterARelativeRedirect",
     [](VideoService& s) {
         s.SetRedirect("/go/clip", "../files/clip.mp4");
         s.SetMediaFile("/files/clip.mp4",
                        {"video/mp4", "attachment; filename=\"Our clip.mp4\"", 100 * 1024});
     },
     "/go/clip",
     {200, "/files/clip.mp4", "video/mp4", "attachment; filename=\"Our clip.mp4\"", 100 * 1024}},
    // Headers with no body at all are still shown.
    {"EmptyPage",
     [](VideoService& s) { s.SetPage("/empty", "", "text/plain"); },
     "/empty",
     {200, "/empty", "text/plain", "", 0}},
    {"PageWithParameters",
     [](VideoService& s) { s.SetPage("/page", "<html></html>", "text/html; charset=utf-8"); },
     "/page",
     {200, "/page", "text/html; charset=utf-8", "", 13}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReplyHeadersRead, ::testing::ValuesIn(HeadersCases),
                         [](const auto& info) { return info.param.name; });

struct StopCase {
    std::string name;
    std::function<void(VideoService&)> serve;
    std::string expectedType;
    friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
};

class ReplyHeadersStop : public ReplyHeadersTest, public ::testing::WithParamInterface<StopCase> {};

// Declined at its headers, a body that never ends or would take long ends the Get at once, a
// success with nothing written and no work reported; the client goes on to its next Get.
TEST_P(ReplyHeadersStop, EndsTheGetWithNothingWritten) {
    GetParam().serve(service_);
    service_.SetPage("/after", "next");
    int shown = 0;
    bool workBegun = false;
    client_.OnWorkBegin = [&](std::int64_t) { workBegun = true; };
    client_.OnReplyHeaders = [&](const HttpReplyHeaders&) {
        ++shown;
        return false;
    };
    StringStream out;
    EXPECT_NO_THROW(client_.Get(Url("/big"), out));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(out.bytes.size(), 0u);
    EXPECT_FALSE(workBegun);
    EXPECT_EQ(client_.LastReply().ContentType, GetParam().expectedType);
    EXPECT_FALSE(client_.Connected());

    client_.OnReplyHeaders = nullptr;
    StringStream next;
    client_.Get(Url("/after"), next);
    EXPECT_EQ(next.bytes, "next");
}

const StopCase StopCases[] = {
    {"EndlessBody",
     [](VideoService& s) {
         VideoService::EndlessReply endless;
         endless.contentType = "video/webm";
         s.SetEndlessReply("/big", endless);
     },
     "video/webm"},
    {"FileOf200MiB",
     [](VideoService& s) {
         s.SetMediaFile("/big", {"video/mp4", "", 200ull * 1024 * 1024});
     },
     "video/mp4"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReplyHeadersStop, ::testing::ValuesIn(StopCases),
                         [](const auto& info) { return info.param.name; });

// The page a link was found on goes with every request of the Get, each redirect hop's too;
// without one, no Referer at all.
TEST_F(ReplyHeadersTest, RefererGoesWithEveryHop) {
    service_.SetRedirect("/first", "/second");
    service_.SetRedirect("/second", "/page");
    service_.SetPage("/page", "page");
    client_.Request.Referer = "http://pages.example/watch?id=1";
    StringStream out;
    client_.Get(Url("/first"), out);
    std::vector<VideoService::Request> requests = service_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const VideoService::Request& request : requests)
        EXPECT_EQ(request.referer, "http://pages.example/watch?id=1") << request.target;

    client_.Request.Referer.clear();
    client_.Get(Url("/page"), out);
    requests = service_.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests.back().referer, "");
}

// A failure inside the caller's look fails the Get as an HttpError, and the client is free.
TEST_F(ReplyHeadersTest, HookFailureFailsTheGet) {
    service_.SetPage("/page", "page");
    client_.OnReplyHeaders = [](const HttpReplyHeaders&) -> bool {
        throw std::runtime_error("cannot look");
    };
    StringStream out;
    EXPECT_THROW(client_.Get(Url("/page"), out), HttpError);
    EXPECT_EQ(out.bytes.size(), 0u);
    EXPECT_FALSE(client_.Connected());
}

}  // namespace
