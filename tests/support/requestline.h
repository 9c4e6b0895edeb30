#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// A server on 127.0.0.1 that keeps the request line exactly as it came over the wire (an HTTP
// library's server tidies it first: cpp-httplib drops a fragment) and answers every request
// with "page".
class RequestLineServer {
  public:
    RequestLineServer();
    ~RequestLineServer();
    RequestLineServer(const RequestLineServer&) = delete;
    RequestLineServer& operator=(const RequestLineServer&) = delete;

    int Port() const { return port_; }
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
};
