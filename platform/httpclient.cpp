#include "httpclient.h"

#include "addressscheme.h"
#include "replylength.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

// What libcurl reads from the socket at once. It still hands the body on in blocks of at most
// 16 KiB, but large reads halve the number of receive calls on fast links.
constexpr long ReceiveBufferSize = 512 * 1024;

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

struct HttpClient::Transfer {
    HttpClient* client;
    CURL* curl;
    OutputStream* stream;
    Clock::time_point lastActivity;
    std::int64_t received = 0;
    bool announced = false;
    bool writeFailed = false;
    std::string writeError;
    bool timedOut = false;
    bool lengthTooLarge = false;

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);
    static int OnRequestReady(void* user, char*, char*, int, int);
    static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
};

// The cookies every Get of this client shares.
struct HttpClient::Session {
    CURLSH* cookies = nullptr;
    ~Session() { curl_share_cleanup(cookies); }
};

HttpClient::HttpClient() : session_(std::make_unique<Session>()) {
    session_->cookies = curl_share_init();
    if (!session_->cookies)
        throw HttpError("cannot create an HTTP session");
    curl_share_setopt(session_->cookies, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

HttpClient::~HttpClient() = default;

void HttpClient::Disconnect() {
    // The transfer's progress callback sees the flag within a fraction of a second.
    disconnectRequested_.store(true);
}

std::size_t HttpClient::Transfer::OnBody(char* data, std::size_t size, std::size_t count,
                                         void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (t->client->disconnectRequested_.load(std::memory_order_relaxed))
        return 0;
    t->lastActivity = Clock::now();
    if (!t->announced) {
        t->announced = true;
        if (t->client->OnWorkBegin) {
            curl_off_t length = -1;
            curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            t->client->OnWorkBegin(length);
        }
    }
    try {
        t->stream->Write(data, bytes);
    } catch (const std::exception& e) {
        t->writeFailed = true;
        t->writeError = e.what();
        return 0;
    }
    t->received += static_cast<std::int64_t>(bytes);
    if (t->client->OnWork)
        t->client->OnWork(t->received);
    return bytes;
}

std::size_t HttpClient::Transfer::OnHeader(char* data, std::size_t size, std::size_t count,
                                           void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->lastActivity = Clock::now();
    const std::size_t bytes = size * count;
    // libcurl reads a length past its count as no length at all and the body to the
    // connection's end; the WinHTTP client refuses it, and so does this one.
    constexpr std::string_view Name = "content-length:";
    if (bytes > Name.size()) {
        std::string start(data, Name.size());
        for (char& c : start)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (start == Name && ReplyLength(std::string_view(
                                 data + Name.size(), bytes - Name.size())) == ReplyLengthTooLarge) {
            t->lengthTooLarge = true;
            return 0;
        }
    }
    return bytes;
}

int HttpClient::Transfer::OnRequestReady(void* user, char*, char*, int, int) {
    // The connection is up (its own time-out is over) and the request goes out now: from
    // here on the read time-out bounds the wait for the reply, hop by hop.
    static_cast<Transfer*>(user)->lastActivity = Clock::now();
    return CURL_PREREQFUNC_OK;
}

int HttpClient::Transfer::OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->client->disconnectRequested_.load(std::memory_order_relaxed))
        return 1;
    const int limit = t->client->ReadTimeout;
    if (limit > 0 && Clock::now() - t->lastActivity > std::chrono::milliseconds(limit)) {
        t->timedOut = true;
        return 1;
    }
    return 0;
}

void HttpClient::Get(const std::string& url, OutputStream& stream) {
    // Without a scheme libcurl would guess http and go looking for whatever host the text
    // names: a dropped page title must fail here, not become a lookup.
    if (const char* refusal = AddressRefusal(url))
        throw HttpError(refusal);

    // A fresh handle per Get; only the cookies carry over, through the share.
    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        throw HttpError("cannot create an HTTP session");
    CURL* curl = handle.get();

    Transfer transfer{this, curl, &stream, Clock::now(), 0, false, false, {}, false, false};

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto addHeader = [&headers](const std::string& line) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown)
            throw HttpError("out of memory");
        headers.release();
        headers.reset(grown);
    };
    if (!Request.Accept.empty())
        addHeader("Accept: " + Request.Accept);
    if (!Request.ContentType.empty())
        addHeader("Content-Type: " + Request.ContentType);
    if (Request.ContentLength >= 0)
        addHeader("Content-Length: " + std::to_string(Request.ContentLength));

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, HandleRedirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(RedirectMaximum));
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, ReceiveBufferSize);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, Request.UserAgent.c_str());
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    if (AllowCookies) {
        // The share keeps this client's cookies from one Get to the next; the empty file name
        // switches libcurl's cookie engine on without reading or writing any file.
        curl_easy_setopt(curl, CURLOPT_SHARE, session_->cookies);
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    }
    if (ConnectTimeout > 0)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeout));
    // An explicit proxy or none at all: libcurl must not pick one up from the environment.
    if (!ProxyParams.ProxyServer.empty() && ProxyParams.ProxyPort != 0) {
        // libcurl would quietly fall back to its default proxy port for a bad one.
        if (ProxyParams.ProxyPort < 1 || ProxyParams.ProxyPort > 65535)
            throw HttpError("invalid proxy port " + std::to_string(ProxyParams.ProxyPort));
        // libcurl reads a bare IPv6 address up to its first colon as the host: it wants the
        // brackets a URL puts around one.
        const std::string& server = ProxyParams.ProxyServer;
        const std::string proxy = server.find(':') != std::string::npos && server.front() != '['
                                      ? "[" + server + "]"
                                      : server;
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(ProxyParams.ProxyPort));
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    } else {
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    // Every header line and every request sent restarts the read clock, as a socket read
    // time-out restarts with each read: a slow but live server is not cut off.
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &Transfer::OnRequestReady);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    connected_.store(true);
    const CURLcode result = curl_easy_perform(curl);
    connected_.store(false);
    const bool disconnected = disconnectRequested_.exchange(false);

    if (result != CURLE_OK) {
        if (transfer.writeFailed)
            throw HttpError("cannot store the reply: " + transfer.writeError);
        if (transfer.lengthTooLarge)
            throw HttpError("the reply's length is too large");
        if (transfer.timedOut)
            throw HttpError("read timed out");
        if (disconnected)
            throw HttpError("disconnected");
        if (result == CURLE_HTTP_RETURNED_ERROR) {
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            throw HttpError("HTTP status " + std::to_string(status));
        }
        throw HttpError(curl_easy_strerror(result));
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        throw HttpError("HTTP status " + std::to_string(status));
}
