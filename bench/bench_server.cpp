// The loopback video server of the transfer benchmark: serves N bytes from memory at
//   /length/N     with a Content-Length
//   /chunked/N    chunked, without a length
//   /get_video/N  a redirect (303) to /length/N, as the service's get_video answers
//   /direct/N     the bytes of /length/N as a file a direct link names: video/mp4, with a
//                 Content-Disposition file name (the socket engines only)
// on 127.0.0.1 only. Prints "port P" once it listens and serves until it is killed. After
// each reply it prints "served cpu_us=C", C being the process's CPU time so far, so that
// the benchmark can show how little of a transfer's time the server needs.
//
// Three engines, compared at the start of every benchmark run:
//   send      (the default) plain sockets, the body sent from memory in calls of up to 4 MiB;
//   sendfile  the same from a memfd with sendfile, saving the server its copy; but the
//             loopback then carries 4 KiB page fragments, and the reader pays for them
//             (hardened user-copy checks and more wake-ups per byte): it was read slower
//             than "send" in every comparison on the development machine;
//   httplib   the library server the tests use: copies every chunk once more, and is read
//             slower again in the chunked form.

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "pattern.h"

namespace {

// The body repeats this block. 4 MiB keeps the memfd small and is a multiple of every
// chunk and send size below, so a send never has to wrap inside the block.
constexpr std::size_t BlockSize = PatternPeriod;
constexpr std::size_t ChunkSize = 1024 * 1024;
static_assert(BlockSize % ChunkSize == 0);

enum class Form { Length, Chunked, Redirect, Direct };

struct Request {
    Form form;
    std::uint64_t size;
};

std::optional<std::uint64_t> ParseSize(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return {};
    return value;
}

std::optional<Request> ParsePath(std::string_view path) {
    constexpr std::pair<std::string_view, Form> forms[] = {{"/length/", Form::Length},
                                                           {"/chunked/", Form::Chunked},
                                                           {"/get_video/", Form::Redirect},
                                                           {"/direct/", Form::Direct}};
    for (const auto& [prefix, form] : forms) {
        if (path.starts_with(prefix)) {
            if (auto size = ParseSize(path.substr(prefix.size())))
                return Request{form, *size};
        }
    }
    return {};
}

void ReportServed() {
    static std::mutex lock;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const long long micros = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
                             usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    std::lock_guard guard(lock);
    std::printf("served cpu_us=%lld\n", micros);
    std::fflush(stdout);
}

[[noreturn]] void Die(const char* what) {
    std::fprintf(stderr, "bench_server: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

// ---- the socket engines: send and sendfile ----

bool SendAll(int sock, std::string_view data, bool more) {
    while (!data.empty()) {
        const ssize_t sent =
            ::send(sock, data.data(), data.size(), MSG_NOSIGNAL | (more ? MSG_MORE : 0));
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// The body: a memfd holding one block, and the same block mapped for plain sends.
struct Body {
    int fd = -1;
    const char* view = nullptr;
    bool sendfile = true;
};

// Sends count bytes of the body starting at body offset `at`, in pieces as large as the
// block allows.
bool SendBody(int sock, const Body& body, std::uint64_t at, std::uint64_t count) {
    while (count > 0) {
        off_t offset = static_cast<off_t>(at % BlockSize);
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, BlockSize - offset));
        const ssize_t sent = body.sendfile ? ::sendfile(sock, body.fd, &offset, piece)
                                           : ::send(sock, body.view + offset, piece, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        at += static_cast<std::uint64_t>(sent);
        count -= static_cast<std::uint64_t>(sent);
    }
    return true;
}

std::string Hex(std::uint64_t value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
    return std::string(text, end);
}

// False for a redirect: its reply is not the end of a transfer, and the driver reads one
// "served" line per transfer.
bool ServeSocket(int sock, const Body& body) {
    // Read the request head; the benchmark's clients send a few hundred bytes at most.
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 64 * 1024) {
        const ssize_t got = ::recv(sock, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return true;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    std::optional<Request> request;
    if (head.starts_with("GET ")) {
        const auto end = head.find(' ', 4);
        if (end != std::string::npos)
            request = ParsePath(std::string_view(head).substr(4, end - 4));
    }
    if (!request) {
        SendAll(sock, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                false);
        return true;
    }
    // One request per connection, as each benchmark client makes exactly one (a redirect ends
    // its connection too, so the client opens another for the video).
    if (request->form == Form::Redirect) {
        SendAll(sock,
                "HTTP/1.1 303 See Other\r\nLocation: /length/" + std::to_string(request->size) +
                    "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                false);
        return false;
    }
    std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    if (request->form == Form::Direct) {
        reply =
            "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\n"
            "Content-Disposition: attachment; filename=\"A clip.mp4\"\r\n";
    }
    if (request->form != Form::Chunked) {
        reply += "Content-Length: " + std::to_string(request->size) + "\r\n";
        reply += "Connection: close\r\n\r\n";
        // The head goes out with the first block of the body, not in a segment of its own.
        if (!SendAll(sock, reply, request->size > 0))
            return true;
        SendBody(sock, body, 0, request->size);
        return true;
    }
    reply += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    std::uint64_t at = 0;
    while (at < request->size) {
        const std::uint64_t n = std::min<std::uint64_t>(ChunkSize, request->size - at);
        // The CRLF that ends a chunk travels with the next chunk's size line.
        reply += Hex(n) + "\r\n";
        if (!SendAll(sock, reply, true) || !SendBody(sock, body, at, n))
            return true;
        reply = "\r\n";
        at += n;
    }
    reply += "0\r\n\r\n";
    SendAll(sock, reply, false);
    return true;
}

int RunSocket(bool sendfile) {
    Body body;
    body.sendfile = sendfile;
    body.fd = ::memfd_create("bench-body", MFD_CLOEXEC);
    if (body.fd < 0)
        Die("memfd_create");
    if (::ftruncate(body.fd, BlockSize) != 0)
        Die("sizing the body");
    void* view = ::mmap(nullptr, BlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, body.fd, 0);
    if (view == MAP_FAILED)
        Die("mapping the body");
    FillPattern(static_cast<char*>(view), BlockSize);
    body.view = static_cast<const char*>(view);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        Die("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        Die("bind");
    if (::listen(listener, 64) != 0)
        Die("listen");
    socklen_t length = sizeof address;
    if (::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        Die("getsockname");
    std::printf("port %d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    for (;;) {
        const int sock = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (sock < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            Die("accept");
        }
        // The size lines of chunks are tiny sends; they must not wait for an ACK.
        const int one = 1;
        ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::thread([sock, body] {
            const bool transfer = ServeSocket(sock, body);
            ::shutdown(sock, SHUT_WR);
            ::close(sock);
            if (transfer)
                ReportServed();
        }).detach();
    }
}

// ---- httplib engine ----

int RunHttplib() {
    static std::vector<char> block(BlockSize);
    FillPattern(block.data(), block.size());

    httplib::Server server;
    auto handler = [](const httplib::Request& req, httplib::Response& res) {
        const auto request = ParsePath(req.path);
        if (!request) {
            res.status = 404;
            return;
        }
        const std::uint64_t size = request->size;
        if (request->form == Form::Length) {
            res.set_content_provider(
                size, "application/octet-stream",
                [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    const std::size_t at = offset % BlockSize;
                    return sink.write(block.data() + at,
                                      std::min({length, ChunkSize, BlockSize - at}));
                });
        } else {
            res.set_chunked_content_provider(
                "application/octet-stream", [size](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= size) {
                        sink.done();
                        return true;
                    }
                    const std::size_t at = offset % BlockSize;
                    const std::size_t n = std::min<std::size_t>(
                        {static_cast<std::size_t>(size - offset), ChunkSize, BlockSize - at});
                    return sink.write(block.data() + at, n);
                });
        }
    };
    server.Get(R"(/(length|chunked)/\d+)", handler);
    // The logger runs once the reply, body included, has been written.
    server.set_logger([](const httplib::Request&, const httplib::Response&) { ReportServed(); });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0)
        Die("bind");
    std::printf("port %d\n", port);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // A benchmark that dies must not leave its server listening.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::signal(SIGPIPE, SIG_IGN);
    const std::string engine =
        argc > 2 && std::string_view(argv[1]) == "--engine" ? argv[2] : "send";
    if (engine == "sendfile")
        return RunSocket(true);
    if (engine == "send")
        return RunSocket(false);
    if (engine == "httplib")
        return RunHttplib();
    std::fprintf(stderr, "usage: bench_server [--engine sendfile|send|httplib]\n");
    return 2;
}
