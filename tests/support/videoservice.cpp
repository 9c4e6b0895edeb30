/*
 * Serves canned pages, redirects, faults and synthetic video over loopback HTTP, with one
 * catch-all GET handler answering each request. The handler records the request, then looks its
 * path up in one map after another, and the first map that holds the path decides the reply; the
 * built-in /watch, /get_video and /videos/ addresses come last. Tests fill the maps through the
 * setters while server threads read them, so both sides take lock_. Replies that sleep or stream
 * copy what they need and release the lock first. Their pauses go through Nap, which watches
 * stopping_ so that the destructor need not wait them out.
 */
#include "videoservice.h"

#include <httplib.h>

#include <chrono>
#include <regex>
#include <stdexcept>

namespace {

// Requests through a proxy carry the whole address; the path is what follows the host.
std::string PathOf(const std::string& requestPath) {
    static const std::regex absolute(R"(^https?://[^/]+(/.*)?$)");
    std::smatch match;
    if (std::regex_match(requestPath, match, absolute))
        return match[1].matched ? match[1].str() : std::string("/");
    return requestPath;
}

// The query as sent, split at '&' and at the first '=' of each pair, without decoding:
// tokens are compared byte for byte with what the watch page gave out.
std::string RawParam(const std::string& target, const std::string& key) {
    const auto query = target.find('?');
    if (query == std::string::npos)
        return {};
    std::size_t at = query + 1;
    // Equality is allowed so that an empty last pair, as after a trailing '&', is still examined;
    // substr accepts a start equal to the size. After the last pair, at becomes size + 1 and the
    // loop ends.
    while (at <= target.size()) {
        auto end = target.find('&', at);
        if (end == std::string::npos)
            end = target.size();
        const std::string pair = target.substr(at, end - at);
        // Only the first '=' separates, so "t=ab==" yields "ab==". A pair without '=' counts as a
        // key with an empty value, which the caller cannot tell from a missing key. With
        // duplicates the first pair wins.
        const auto eq = pair.find('=');
        if (pair.substr(0, eq) == key)
            return eq == std::string::npos ? "" : pair.substr(eq + 1);
        at = end + 1;
    }
    return {};
}

}  // namespace

VideoService::VideoService(const std::string& address)
    : server_(std::make_unique<httplib::Server>()), address_(address) {
    server_->set_keep_alive_max_count(100);
    // The handler is registered before the listening thread starts. Record takes lock_ itself and
    // the mutex is not recursive, so it has to run before the handler locks.
    server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        Record({req.method, req.target, req.get_header_value("Host"),
                req.get_header_value("User-Agent"), req.get_header_value("Accept"),
                req.get_header_value("Content-Type"), req.get_header_value("Cookie"),
                req.get_header_value("Referer")});
        const std::string path = PathOf(req.path);

        // A unique_lock rather than a lock_guard, because several branches below release it before
        // they sleep, stream or call a test's function.
        std::unique_lock lock(lock_);
        // Checked first, so a status set for a path overrides whatever else is registered there,
        // the built-in addresses included.
        if (auto it = statuses_.find(path); it != statuses_.end()) {
            res.status = it->second;
            res.set_content("status " + std::to_string(it->second), "text/plain");
            return;
        }
        if (auto it = redirects_.find(path); it != redirects_.end()) {
            res.status = 302;
            res.set_header("Location", it->second);
            return;
        }
        if (auto it = cookieGates_.find(path); it != cookieGates_.end()) {
            const auto& [cookie, content] = it->second;
            // Looks for the cookie anywhere in the header, so the client may send others beside
            // it.
            if (req.get_header_value("Cookie").find(cookie) != std::string::npos) {
                res.set_content(content, "text/html");
            } else {
                res.status = 302;
                res.set_header("Set-Cookie", cookie + "; Path=/");
                // Location is the path alone, so the query of the first request is not repeated. A
                // client that drops cookies is redirected here again on each try.
                res.set_header("Location", path);
            }
            return;
        }
        if (auto it = slowReplies_.find(path); it != slowReplies_.end()) {
            // Copied under the lock, since a setter may replace the entry while this reply is
            // still sleeping.
            const SlowReply reply = it->second;
            const auto redirect = slowRedirects_.find(path);
            const std::string location =
                redirect == slowRedirects_.end() ? std::string() : redirect->second;
            // Napping with the lock held would block every other request and every setter for as
            // long.
            lock.unlock();
            if (!Nap(reply.headersAfter))
                return;
            if (!location.empty()) {
                res.status = 302;
                res.set_header("Location", location);
            }
            // Two provider calls send the body: 5 bytes go out as 2 after bodyAfter and 3 after
            // restAfter. A body of one byte has half 0, so it waits for restAfter only.
            const std::size_t half = reply.body.size() / 2;
            // The provider runs after the handler has returned, so it holds its own copy of reply;
            // a reference to a local would dangle.
            res.set_content_provider(
                reply.body.size(), "text/html",
                [this, reply, half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    const bool first = offset < half;
                    if (!Nap(first ? reply.bodyAfter : reply.restAfter))
                        return false;
                    const std::size_t end = first ? half : reply.body.size();
                    return sink.write(reply.body.data() + offset, end - offset);
                });
            return;
        }
        if (auto it = endlessReplies_.find(path); it != endlessReplies_.end()) {
            const EndlessReply reply = it->second;
            lock.unlock();
            if (!reply.location.empty()) {
                res.status = 302;
                res.set_header("Location", reply.location);
            }
            // Chunked, because there is no length to announce, and done() is not called. The
            // stream ends when Nap reports stopping or the write fails.
            res.set_chunked_content_provider(
                reply.contentType, [this, reply](std::size_t, httplib::DataSink& sink) {
                    const std::string piece(reply.pieceSize, 'x');
                    return Nap(reply.pause) && sink.write(piece.data(), piece.size());
                });
            return;
        }
        if (auto it = pages_.find(path); it != pages_.end()) {
            // A type given to SetPage wins; otherwise the path's ending chooses between CSS and
            // HTML.
            const auto type = pageTypes_.find(path);
            res.set_content(it->second, type != pageTypes_.end() ? type->second
                                        : path.ends_with(".css") ? "text/css"
                                                                 : "text/html");
            return;
        }
        if (auto it = mediaFiles_.find(path); it != mediaFiles_.end()) {
            const MediaFile file = it->second;
            lock.unlock();
            if (!file.contentDisposition.empty())
                res.set_header("Content-Disposition", file.contentDisposition);
            // The library calls again with an advanced offset until size bytes are sent, so each
            // call may send less than length: 100000 bytes go out as 65536 and then 34464.
            res.set_content_provider(
                file.size, file.contentType,
                [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    char block[64 * 1024];
                    const std::size_t n = std::min<std::size_t>(length, sizeof block);
                    for (std::size_t i = 0; i < n; ++i)
                        block[i] = SyntheticByte(offset + i);
                    return sink.write(block, n);
                });
            return;
        }
        if (auto it = pageFunctions_.find(path); it != pageFunctions_.end()) {
            // Copied and called without the lock, so the function may itself use the service's
            // setters or Requests().
            const PageFunction make = it->second;
            lock.unlock();
            res.set_content(make(req.target), "text/html; charset=utf-8");
            return;
        }
        if (path == "/watch") {
            auto video = videos_.find(req.get_param_value("v"));
            if (video == videos_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(WatchPage(video->second), "text/html");
            return;
        }
        if (path == "/get_video") {
            // The target is read undecoded, so a token whose '=' arrives as %3D does not match and
            // gets 404. The query's "s" is checked against sk, the name the watch page gives that
            // token.
            auto video = videos_.find(RawParam(req.target, "video_id"));
            if (video == videos_.end() || RawParam(req.target, "l") != video->second.l ||
                RawParam(req.target, "t") != video->second.t ||
                RawParam(req.target, "s") != video->second.sk) {
                res.status = 404;
                res.set_content("no such video", "text/plain");
                return;
            }
            res.status = 303;
            res.set_header("Location", "/videos/" + video->first + ".flv");
            return;
        }
        static const std::regex videoPath(R"(^/videos/(.+)\.flv$)");
        std::smatch match;
        // The count check under the same lock guarantees that at() below finds the video.
        if (!std::regex_match(path, match, videoPath) || !videos_.count(match[1].str())) {
            res.status = 404;
            return;
        }
        // The copy shares ownership of bytes, so the content outlives a later AddVideo that
        // replaces this id.
        const Video video = videos_.at(match[1].str());
        lock.unlock();

        const auto bytes = video.bytes;
        const std::uint64_t size = bytes ? bytes->size() : video.size;
        // Sends one piece of at most 64 KiB, cut to limit and to what is left. The offset must not
        // exceed size, or the unsigned subtraction would wrap.
        auto provide = [size, bytes](std::uint64_t offset, std::uint64_t limit,
                                     httplib::DataSink& sink) {
            const std::uint64_t n = std::min<std::uint64_t>({limit, 64 * 1024, size - offset});
            if (bytes)
                return sink.write(bytes->data() + offset, n);
            char block[64 * 1024];
            for (std::uint64_t i = 0; i < n; ++i)
                block[i] = SyntheticByte(offset + i);
            return sink.write(block, n);
        };
        switch (video.delivery) {
            case Delivery::WithLength:
                res.set_content_provider(
                    size, "video/x-flv",
                    [provide](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                        return provide(offset, length, sink);
                    });
                break;
            case Delivery::WithoutLength:
                res.set_chunked_content_provider(
                    "video/x-flv", [provide, size](std::size_t offset, httplib::DataSink& sink) {
                        // With no length announced, only done() tells the client that the body is
                        // complete; returning false instead would break the transfer off.
                        if (offset >= size) {
                            sink.done();
                            return true;
                        }
                        return provide(offset, size - offset, sink);
                    });
                break;
            case Delivery::DropMidBody:
            case Delivery::Stall: {
                const bool stall = video.delivery == Delivery::Stall;
                res.set_content_provider(
                    size, "video/x-flv",
                    [this, provide, size, stall](std::size_t offset, std::size_t length,
                                                 httplib::DataSink& sink) {
                        // Pieces are cut at exactly size / 2: a video of 200000 bytes sends 65536,
                        // then 34464, and the next call comes in at 100000 and takes the fault
                        // path.
                        if (offset < size / 2)
                            return provide(
                                offset, std::min<std::uint64_t>(length, size / 2 - offset), sink);
                        // Returning false makes the library give up the response short of its
                        // announced length.
                        if (!stall)
                            return false;
                        // The silence lasts 30 seconds at most, less if the service stops; after
                        // it the response is broken off as in DropMidBody.
                        Nap(std::chrono::seconds(30));  // silence until the service stops
                        return false;
                    });
                break;
            }
            case Delivery::Slow:
                res.set_content_provider(
                    size, "video/x-flv",
                    [this, provide](std::size_t offset, std::size_t length,
                                    httplib::DataSink& sink) {
                        // The pause precedes each piece, so 10240 bytes take five pieces and at
                        // least half a second.
                        return Nap(std::chrono::milliseconds(100)) &&
                               provide(offset, std::min<std::uint64_t>(length, 2 * 1024), sink);
                    });
                break;
            case Delivery::ServerError:
                res.status = 500;
                res.set_content("internal error", "text/plain");
                break;
        }
    });

    // Binding here, before the thread exists, makes port_ known to the constructor's caller, and a
    // failure can throw with no thread left to join.
    port_ = server_->bind_to_any_port(address_);
    if (port_ <= 0)
        throw std::runtime_error("cannot bind a loopback port");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Waits for the listening loop, so that a client can connect as soon as the constructor
    // returns and stop() finds a running server.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

VideoService::~VideoService() {
    // Set before stop() and join(), so that sleeping replies notice within about 10 ms; otherwise
    // the join could wait for a stalled reply.
    stopping_ = true;
    server_->stop();
    thread_.join();
}

std::string VideoService::BaseUrl() const {
    const bool ipv6 = address_.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + address_ + "]" : address_) + ":" + std::to_string(port_);
}

void VideoService::AddVideo(const Video& video) {
    std::lock_guard lock(lock_);
    videos_[video.id] = video;
}

void VideoService::SetPage(const std::string& path, std::string content) {
    std::lock_guard lock(lock_);
    // Leaves pageTypes_ alone, so a type set earlier for this path still applies.
    pages_[path] = std::move(content);
}

void VideoService::SetPage(const std::string& path, std::string content, std::string contentType) {
    std::lock_guard lock(lock_);
    pages_[path] = std::move(content);
    pageTypes_[path] = std::move(contentType);
}

void VideoService::SetMediaFile(const std::string& path, MediaFile file) {
    std::lock_guard lock(lock_);
    mediaFiles_[path] = std::move(file);
}

void VideoService::SetPageFunction(const std::string& path, PageFunction make) {
    std::lock_guard lock(lock_);
    pageFunctions_[path] = std::move(make);
}

void VideoService::SetStatus(const std::string& path, int status) {
    std::lock_guard lock(lock_);
    statuses_[path] = status;
}

void VideoService::SetRedirect(const std::string& path, const std::string& location) {
    std::lock_guard lock(lock_);
    redirects_[path] = location;
}

void VideoService::SetPageRequiringCookie(const std::string& path, const std::string& cookie,
                                          std::string content) {
    std::lock_guard lock(lock_);
    cookieGates_[path] = {cookie, std::move(content)};
}

void VideoService::SetSlowReply(const std::string& path, SlowReply reply) {
    std::lock_guard lock(lock_);
    slowReplies_[path] = std::move(reply);
}

void VideoService::SetSlowRedirect(const std::string& path, const std::string& location,
                                   SlowReply reply) {
    std::lock_guard lock(lock_);
    // Both maps change under one lock, so a request cannot see the slow reply without its
    // location. The handler reads slowRedirects_ only for paths found in slowReplies_.
    slowReplies_[path] = std::move(reply);
    slowRedirects_[path] = location;
}

void VideoService::SetEndlessReply(const std::string& path, EndlessReply reply) {
    std::lock_guard lock(lock_);
    endlessReplies_[path] = std::move(reply);
}

bool VideoService::Nap(std::chrono::milliseconds duration) const {
    // The steady clock keeps the pause right when the system time is changed. A zero duration
    // skips the loop and only reports whether the service is stopping.
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
        if (stopping_)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !stopping_;
}

std::vector<VideoService::Request> VideoService::Requests() const {
    std::lock_guard lock(lock_);
    return requests_;
}

void VideoService::Record(const Request& request) {
    std::lock_guard lock(lock_);
    requests_.push_back(request);
    // The observer runs with lock_ held, so it must not call Requests() or a setter, which would
    // wait for the same mutex. The request is already in the list by then.
    if (observer_)
        observer_(request);
}

void VideoService::SetRequestObserver(std::function<void(const Request&)> observer) {
    std::lock_guard lock(lock_);
    observer_ = std::move(observer);
}

// Values go in unescaped, so they must not contain quotes. Here l is written as a bare number,
// while the other tokens are quoted strings.
std::string VideoService::WatchPage(const Video& v) {
    // "l" comes before "iurl" here: the other way round, the scan would take iurl's tail.
    return "<!DOCTYPE html>\r\n<html><head><title>" + v.id +
           " - Video</title></head>\r\n<body>\r\n<div id=\"player\"></div>\r\n"
           "<script type=\"text/javascript\">\r\n"
           "  var swfUrl = \"/player.swf\";\r\n"
           "  var swfArgs = {\"BASE_YT_URL\": \"http://www.youtube.com/\", "
           "\"video_id\": \"" +
           v.id + "\", \"l\": " + v.l +
           ",\r\n"
           "    \"sk\": \"" +
           v.sk + "\", \"iurl\": \"http://img.youtube.com/vi/" + v.id +
           "/hqdefault.jpg\",\r\n"
           "    \"fmt_map\": \"\", \"t\": \"" +
           v.t +
           "\", \"hl\": \"en\", \"plid\": \"AARh\"};\r\n"
           "</script>\r\n</body></html>\r\n";
}

char VideoService::SyntheticByte(std::uint64_t offset) {
    // A header that players recognise, then bytes that differ from block to block so a
    // misplaced or repeated block shows.
    static constexpr char header[] = "FLV\x01\x05\x00\x00\x00\x09";
    // sizeof counts the literal's closing zero, 10 in all, so the header covers offsets 0 to 8.
    if (offset < sizeof header - 1)
        return header[offset];
    // Depends on the offset alone, so the bytes are the same however a transfer is cut into
    // pieces. Offset 9 gives 23889921849 >> 13 = 2916250, whose low byte is 0x9A.
    return static_cast<char>((offset * 2654435761u) >> 13);
}

// Builds in memory what a synthetic video of this size sends, for comparison with a downloaded
// file.
std::string VideoService::SyntheticBytes(std::uint64_t size) {
    std::string bytes(size, '\0');
    for (std::uint64_t i = 0; i < size; ++i)
        bytes[i] = SyntheticByte(i);
    return bytes;
}
