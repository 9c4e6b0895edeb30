/*
 * Answers HTTP over raw sockets on a loopback port, with one background thread that takes one
 * connection at a time. The constructor listens before it starts the thread, so a client may
 * connect as soon as the object exists. For each request the thread reads up to the blank line,
 * stores the first line under the lock and sends the fixed reply. The destructor raises the stop
 * flag before it connects, because the thread looks at the flag only after accept returns.
 */
#include "requestline.h"

#include <cstdint>
#include <stdexcept>
#include <utility>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using Socket = SOCKET;
#define CloseSocket closesocket
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
using Socket = int;
#define CloseSocket close
#endif

RequestLineServer::RequestLineServer(std::string reply) : reply_(std::move(reply)) {
    const Socket listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The zeroed address asks for port 0, so bind takes a free port; getsockname then writes the
    // real one back into address for port_.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        CloseSocket(listener);
        throw std::runtime_error("cannot listen on a loopback port");
    }
    listener_ = static_cast<std::uintptr_t>(listener);
    port_ = ntohs(address.sin_port);
    // Started in the body because lock_ and line_ are declared after thread_ and must exist before
    // Serve uses them.
    thread_ = std::thread([this] { Serve(); });
}

RequestLineServer::~RequestLineServer() {
    // A last connection wakes the accept the thread waits in; the listener is closed once the
    // thread is gone.
    stopping_ = true;
    const Socket waker = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    ::connect(waker, reinterpret_cast<sockaddr*>(&address), sizeof address);
    thread_.join();
    CloseSocket(waker);
    CloseSocket(static_cast<Socket>(listener_));
}

std::string RequestLineServer::LastRequestLine() const {
    std::lock_guard guard(lock_);
    return line_;
}

void RequestLineServer::Serve() {
    for (;;) {
        const Socket client = ::accept(static_cast<Socket>(listener_), nullptr, nullptr);
#ifdef _WIN32
        const bool failed = client == INVALID_SOCKET;
#else
        const bool failed = client < 0;
#endif
        // Checked before any read: the destructor's connection sends nothing and is closed only
        // after the join, so a recv on it would wait for ever.
        if (failed || stopping_) {
            if (!failed)
                CloseSocket(client);
            return;
        }
        std::string request;
        char buffer[1024];
        // A request can come in several pieces, so the whole text is searched after each. A body
        // is not waited for, and a client that closes early leaves what came so far.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int got = static_cast<int>(::recv(client, buffer, sizeof buffer, 0));
            if (got <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        {
            // Stored before the reply goes out, so a client that has its answer finds its own line
            // here. Without a line end, substr keeps the whole text.
            std::lock_guard guard(lock_);
            line_ = request.substr(0, request.find("\r\n"));
        }
        ::send(client, reply_.data(), static_cast<int>(reply_.size()), 0);
        CloseSocket(client);
    }
}
