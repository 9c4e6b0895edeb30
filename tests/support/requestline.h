#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// A server on 127.0.0.1 that keeps the request line exactly as it came over the wire (an HTTP
// library's server tidies it first: cpp-httplib drops a fragment) and answers every request
// with the bytes it is given, exactly as given, then closes the connection: by default a 200
// whose body is "page". A reply no HTTP library's server would write (a header out of any
// count's range) is written here.
class RequestLineServer {
  public:
    static constexpr const char* PageReply =
        "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\npage";

    explicit RequestLineServer(std::string reply = PageReply);
    ~RequestLineServer();
    RequestLineServer(const RequestLineServer&) = delete;
    RequestLineServer& operator=(const RequestLineServer&) = delete;

    int Port() const { return port_; }
    // The last request's first line, without its line end.
    std::string LastRequestLine() const;

  private:
    void Serve();

    const std::string reply_;
    std::uintptr_t listener_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex lock_;
    std::string line_;
};
