#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// Stand-in for the network component's HTTP client, driven on the calling thread: over libcurl
// (httpclient.cpp, one easy handle per request) or over the system's WinHTTP on Windows
// (winhttpclient.cpp). Get throws HttpError on any failure, so callers can use the same
// try/catch shape whatever went wrong.

class HttpError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// What both clients say when a Get goes past BodyLimit or TotalTimeout.
inline constexpr const char* PastBodyLimit = "the reply goes past the size limit";
inline constexpr const char* PastTotalTimeout = "the reply took longer than the time limit";

// Destination of a Get. Write throws when the bytes cannot be stored.
class OutputStream {
  public:
    virtual ~OutputStream() = default;
    virtual void Write(const char* data, std::size_t size) = 0;
};

struct HttpRequestSettings {
    std::string UserAgent;
    std::string Referer;              // empty: none; sent on every request of a Get
    std::string Accept;               // empty: no Accept header of our own
    std::string ContentType;          // empty: no Content-Type header
    std::int64_t ContentLength = -1;  // -1: not sent
};

struct HttpProxySettings {
    std::string ProxyServer;  // a host name or address, IPv6 without brackets; empty: direct
    int ProxyPort = 0;
};

// What the final reply of a Get (after its redirects) says of itself, before its body.
struct HttpReplyHeaders {
    long Status = 0;
    std::string FinalAddress;  // the address that reply came from
    std::string ContentType;
    std::string ContentDisposition;
    std::int64_t ContentLength = -1;  // -1: not announced
};

class HttpClient {
  public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The longest wait, in milliseconds, for the next piece of the reply: from the request to
    // its first header, between header lines, between body blocks, on every redirect hop.
    // It bounds the connecting too, together with ConnectTimeout. 0: no limit.
    int ReadTimeout = 0;
    // Milliseconds allowed for each connection itself; 0: only ReadTimeout applies.
    int ConnectTimeout = 0;
    // The longest a whole Get may last, in milliseconds, from its start to the body's end,
    // every hop included: a server that never stops sending, or sends a byte now and then,
    // still ends it. 0: no limit (a video takes as long as it takes).
    int TotalTimeout = 0;
    // The most body bytes a Get hands on; a reply that announces more, or sends more, fails the
    // Get, and nothing past the limit is written. 0: no limit.
    std::int64_t BodyLimit = 0;
    // Redirects are followed by the client itself, each Location read against the address it
    // came from (addressresolve.h), each hop checked as the first address is.
    bool HandleRedirects = false;
    int RedirectMaximum = 15;
    // What is read of a redirect's own body: no one reads it, so past this much the hop's
    // connection is dropped and the redirect followed.
    static constexpr std::int64_t RedirectBodyCap = 64 * 1024;
    // Cookies set by any reply, redirect hops included, go with this client's later requests
    // for as long as the client lives; they are kept in memory only.
    bool AllowCookies = true;
    HttpRequestSettings Request;
    HttpProxySettings ProxyParams;

    // Work events: the expected body size of the reply (-1 when not announced) once its
    // first bytes arrive, then the running byte count after every received block.
    std::function<void(std::int64_t expected)> OnWorkBegin;
    std::function<void(std::int64_t count)> OnWork;
    // Called once per Get, on the final 2xx reply, before any of its body reaches the stream.
    // Returning false ends the Get there, as a success: nothing written, the body left unread
    // and its connection dropped, so a caller can look at what an address is without fetching
    // it.
    std::function<bool(const HttpReplyHeaders&)> OnReplyHeaders;

    // Fetches url into stream. Throws HttpError on a refused or timed-out connection, a reply
    // that is not 2xx once redirects are followed, a body cut short or past BodyLimit, a Get
    // past TotalTimeout, a failed write, or a Disconnect from another thread.
    void Get(const std::string& url, OutputStream& stream);

    // The final reply's headers of the last Get; Status 0 when it had none.
    const HttpReplyHeaders& LastReply() const { return lastReply_; }

    // Safe to call from any thread while Get runs on another. A Disconnect that comes before
    // Get has opened its connection still ends that Get, so a Stop is never lost in the gap.
    bool Connected() const { return connected_.load(); }
    void Disconnect();

  private:
    struct Transfer;  // the state of one request of a Get: a redirect hop or the reply
    struct Session;   // what every Get of this client shares: its cookies above all

    // What one request came back with. The request's body is already dealt with: handed to the
    // stream for a success, dropped for a redirect the Get follows.
    struct Reply {
        long status = 0;
        std::optional<std::string> location;  // its Location header, when it has one
    };
    // A 2xx reply's headers are in: kept as LastReply, then shown to OnReplyHeaders; false when
    // the Get is to end there.
    bool TakeReplyHeaders(HttpReplyHeaders headers);
    // The Get's steps that both clients share (httpget.cpp): the redirects, each hop's address
    // checked; a reply that is no success; Connected and a Disconnect's end.
    void Follow(const std::string& url, const std::function<Reply(const std::string&)>& request);

    std::unique_ptr<Session> session_;
    HttpReplyHeaders lastReply_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> disconnectRequested_{false};
};
