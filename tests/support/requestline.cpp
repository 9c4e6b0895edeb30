#include "requestline.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using Socket = SOCKET;
#define CloseSocket closesocket
constexpr int SendFlags = 0;
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
using Socket = int;
#define CloseSocket close
// A client that has gone must not end the test process with SIGPIPE.
constexpr int SendFlags = MSG_NOSIGNAL;
#endif

RequestLineServer::RequestLineServer(Reply reply) : reply_(std::move(reply)) {
    const Socket listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        CloseSocket(listener);
        throw std::runtime_error("cannot listen on a loopback port");
    }
    listener_ = static_cast<std::uintptr_t>(listener);
    port_ = ntohs(address.sin_port);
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

std::vector<RequestLineServer::Piece> RequestLineServer::VideoCutShort(const std::string& request,
                                                                       Cut cut) {
    const std::string requestLine = request.substr(0, request.find("\r\n"));
    const bool chunked = requestLine.ends_with("HTTP/1.1");
    std::string body;
    if (cut == Cut::InsideAPiece) {
        if (chunked)
            body = "100000\r\n";  // the whole video announced as one chunk
        body += std::string(300000, 'v');
    } else {
        for (int piece = 0; piece < 4; ++piece)
            body += chunked ? "10000\r\n" + std::string(0x10000, 'v') + "\r\n"
                            : std::string(0x10000, 'v');
    }
    const std::string head =
        chunked ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                : "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(CutVideoSize) + "\r\n\r\n";
    return {{std::chrono::milliseconds(0), head + body}};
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
        if (failed || stopping_) {
            if (!failed)
                CloseSocket(client);
            return;
        }
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int got = static_cast<int>(::recv(client, buffer, sizeof buffer, 0));
            if (got <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        {
            std::lock_guard guard(lock_);
            line_ = request.substr(0, request.find("\r\n"));
        }
        const std::vector<Piece> pieces =
            reply_ ? reply_(request)
                   : std::vector<Piece>{{std::chrono::milliseconds(0),
                                         "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n"
                                         "Connection: close\r\n\r\npage"}};
        for (const Piece& piece : pieces) {
            if (stopping_)
                break;
            std::this_thread::sleep_for(piece.after);
            const char* data = piece.bytes.data();
            std::size_t left = piece.bytes.size();
            while (left > 0) {
                const int sent = static_cast<int>(
                    ::send(client, data, static_cast<int>(std::min<std::size_t>(left, 1 << 20)),
                           SendFlags));
                if (sent <= 0)
                    break;
                data += sent;
                left -= static_cast<std::size_t>(sent);
            }
            if (left > 0)
                break;  // the client has gone
        }
        CloseSocket(client);
    }
}
