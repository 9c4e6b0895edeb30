#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// A small model of the video service on 127.0.0.1: watch pages with player arguments, a
// get_video address that checks the tokens and redirects to the video bytes, and faults on
// request. It also accepts absolute-form requests ("GET http://host/path"), so pointing the
// system proxy at it makes it the loopback proxy as well; every request is recorded.
class VideoService {
  public:
    enum class Delivery {
        WithLength,     // Content-Length and the whole body
        WithoutLength,  // chunked, no length announced
        DropMidBody,    // Content-Length announced, connection closed after half the body
        Stall,          // half the body, then silence until the service stops
        Slow,           // Content-Length, then the body 2 KiB at a time, 100 ms apart
        ServerError,    // 500 instead of the video
    };

    struct Video {
        std::string id;
        std::string l = "212";
        std::string t = "vjVQa1PpcFOb6Yg2KfLkyUtW4mgR3zWxvZ8qX1ThnsU=";
        std::string sk = "tgQ3eXH4O1k7nC2sR0mWdA";
        std::uint64_t size = 0;  // bytes; content is SyntheticByte(offset) unless bytes is set
        std::shared_ptr<const std::string> bytes;  // the video as it is served, when given
        Delivery delivery = Delivery::WithLength;
    };

    struct Request {
        std::string method;
        std::string target;  // as sent: absolute form when it came through as a proxy
        std::string host;
        std::string userAgent;
        std::string accept;
        std::string contentType;
        std::string cookie;
        std::string referer;
    };

    // A file served whole with its Content-Length: size synthetic bytes (SyntheticByte), under
    // the given Content-Type and, when not empty, Content-Disposition.
    struct MediaFile {
        std::string contentType = "video/mp4";
        std::string contentDisposition;
        std::uint64_t size = 0;
    };

    // A reply that keeps the client waiting: the headers come after headersAfter, the first
    // half of the body bodyAfter later, the second half restAfter after that.
    struct SlowReply {
        std::chrono::milliseconds headersAfter{0};
        std::chrono::milliseconds bodyAfter{0};
        std::chrono::milliseconds restAfter{0};
        std::string body;
    };

    // A reply that never ends: chunks of pieceSize bytes, pause apart, for as long as the
    // client reads; a redirect (302) to location when one is given.
    struct EndlessReply {
        std::string location;
        std::size_t pieceSize = 64 * 1024;
        std::chrono::milliseconds pause{0};
        std::string contentType = "text/html";
    };

    // Listens on a loopback address: 127.0.0.1, or "::1" where the proxy must be an IPv6 one.
    explicit VideoService(const std::string& address = "127.0.0.1");
    ~VideoService();
    VideoService(const VideoService&) = delete;
    VideoService& operator=(const VideoService&) = delete;

    int Port() const { return port_; }
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>" or "http://[::1]:<port>"

    // The watch page is served at /watch?v=<id>; get_video redirects to /videos/<id>.flv.
    void AddVideo(const Video& video);
    // Serves exactly these bytes at this path (query ignored), with status 200.
    void SetPage(const std::string& path, std::string content);
    // The same under this Content-Type.
    void SetPage(const std::string& path, std::string content, std::string contentType);
    void SetMediaFile(const std::string& path, MediaFile file);
    // Serves what the function makes of the request target (as sent) at this path.
    using PageFunction = std::function<std::string(const std::string& target)>;
    void SetPageFunction(const std::string& path, PageFunction make);
    // Serves this status with a short body at this path.
    void SetStatus(const std::string& path, int status);
    // Serves a redirect with this Location at this path.
    void SetRedirect(const std::string& path, const std::string& location);
    // Serves content at this path only to a request carrying the cookie ("name=value"); any
    // other request is sent back to the same path with the cookie set, as a login gate does.
    void SetPageRequiringCookie(const std::string& path, const std::string& cookie,
                                std::string content);
    void SetSlowReply(const std::string& path, SlowReply reply);
    // The same as a redirect (302) to location: its headers and body as slow as the reply says.
    void SetSlowRedirect(const std::string& path, const std::string& location, SlowReply reply);

    void SetEndlessReply(const std::string& path, EndlessReply reply);

    std::vector<Request> Requests() const;
    // Called on the serving thread for every request as it arrives.
    void SetRequestObserver(std::function<void(const Request&)> observer);

    // A watch page as the service writes it: HTML around a script whose player arguments
    // span several CRLF-ended lines.
    static std::string WatchPage(const Video& video);
    static char SyntheticByte(std::uint64_t offset);
    static std::string SyntheticBytes(std::uint64_t size);

  private:
    void Record(const Request& request);
    // Sleeps in short naps so that stopping the service is quick; false once it is stopping.
    bool Nap(std::chrono::milliseconds duration) const;

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::string address_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex lock_;
    std::map<std::string, Video> videos_;
    std::map<std::string, std::string> pages_;
    std::map<std::string, std::string> pageTypes_;
    std::map<std::string, MediaFile> mediaFiles_;
    std::map<std::string, PageFunction> pageFunctions_;
    std::map<std::string, int> statuses_;
    std::map<std::string, std::string> redirects_;
    std::map<std::string, std::pair<std::string, std::string>> cookieGates_;
    std::map<std::string, SlowReply> slowReplies_;
    std::map<std::string, std::string> slowRedirects_;  // path, location
    std::map<std::string, EndlessReply> endlessReplies_;
    std::vector<Request> requests_;
    std::function<void(const Request&)> observer_;
};
