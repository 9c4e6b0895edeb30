#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// Stand-in for the network component's HTTP client, driven on the calling thread: over libcurl
// (httpclient.cpp, one easy handle per Get) or over the system's WinHTTP on Windows
// (winhttpclient.cpp). Get throws HttpError on any failure, so callers can use the same
// try/catch shape whatever went wrong.

class HttpError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Destination of a Get. Write throws when the bytes cannot be stored.
class OutputStream {
  public:
    virtual ~OutputStream() = default;
    virtual void Write(const char* data, std::size_t size) = 0;
};

struct HttpRequestSettings {
    std::string UserAgent;
    std::string Accept;               // empty: no Accept header of our own
    std::string ContentType;          // empty: no Content-Type header
    std::int64_t ContentLength = -1;  // -1: not sent
};

struct HttpProxySettings {
    std::string ProxyServer;  // empty: direct connection
    int ProxyPort = 0;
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
    bool HandleRedirects = false;
    int RedirectMaximum = 15;
    // Cookies set by any reply, redirect hops included, go with this client's later requests
    // for as long as the client lives; they are kept in memory only.
    bool AllowCookies = true;
    HttpRequestSettings Request;
    HttpProxySettings ProxyParams;

    // Work events: the expected body size of the reply (-1 when not announced) once its
    // first bytes arrive, then the running byte count after every received block.
    std::function<void(std::int64_t expected)> OnWorkBegin;
    std::function<void(std::int64_t count)> OnWork;

    // Fetches url into stream. Throws HttpError on a refused or timed-out connection, a reply
    // that is not 2xx once redirects are followed, a body cut short, a failed write, or a
    // Disconnect from another thread.
    void Get(const std::string& url, OutputStream& stream);

    // Safe to call from any thread while Get runs on another. A Disconnect that comes before
    // Get has opened its connection still ends that Get, so a Stop is never lost in the gap.
    bool Connected() const { return connected_.load(); }
    void Disconnect();

  private:
    struct Transfer;  // the state of one Get
    struct Session;   // what every Get of this client shares: its cookies above all

    std::unique_ptr<Session> session_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> disconnectRequested_{false};
};
