#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// A server on 127.0.0.1 that keeps the request line exactly as it came over the wire (an HTTP
// library's server tidies it first: cpp-httplib drops a fragment) and answers every request
// with "page", or with the raw bytes a reply function makes of the request: whatever an HTTP
// library would refuse to send, a framing cut short above all.
class RequestLineServer {
  public:
    // Bytes sent after a pause; the connection closes after the last piece.
    struct Piece {
        std::chrono::milliseconds after{0};
        std::string bytes;
    };
    // Makes the reply's pieces from the request as it came (its request line and headers).
    using Reply = std::function<std::vector<Piece>(const std::string& request)>;

    explicit RequestLineServer(Reply reply = {});
    ~RequestLineServer();
    RequestLineServer(const RequestLineServer&) = delete;
    RequestLineServer& operator=(const RequestLineServer&) = delete;

    // Where a video's reply breaks off: inside a piece of the body, or just after one.
    enum class Cut { InsideAPiece, BetweenPieces };
    static std::string CutName(Cut cut) {
        return cut == Cut::InsideAPiece ? "InsideAPiece" : "BetweenPieces";
    }
    friend void PrintTo(Cut cut, std::ostream* os) { *os << CutName(cut); }
    static constexpr std::size_t CutVideoSize = 1024 * 1024;
    // The reply of a video of CutVideoSize bytes whose connection drops part-way, as a server
    // that keeps to HTTP sends it: chunked to an HTTP/1.1 request (a chunk announced and cut,
    // or whole chunks and no last one), and with its Content-Length to an HTTP/1.0 request,
    // which a reply may not be chunked to.
    static std::vector<Piece> VideoCutShort(const std::string& request, Cut cut);

    int Port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // The last request's first line, without its line end.
    std::string LastRequestLine() const;

  private:
    void Serve();

    std::uintptr_t listener_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex lock_;
    std::string line_;
    Reply reply_;
};
