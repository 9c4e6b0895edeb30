#include "httpclient.h"

#include "addressresolve.h"
#include "addressscheme.h"
#include "replylength.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return lower;
}

// A header's value without the blanks around it and the line end.
std::string Trimmed(std::string_view value) {
    const std::size_t start = std::min(value.find_first_not_of(" \t"), value.size());
    const std::size_t end = value.find_last_not_of(" \t\r\n");
    return end == std::string_view::npos || end < start
               ? std::string()
               : std::string(value.substr(start, end + 1 - start));
}

}  // namespace

struct HttpClient::Transfer {
    HttpClient* client;
    CURL* curl;
    OutputStream* stream;
    Clock::time_point deadline;  // of the whole Get; max() without a total time-out
    Clock::time_point lastActivity = Clock::now();
    std::int64_t received = 0;
    bool bodyBegun = false;
    bool redirectHop = false;  // the reply is a redirect the Get follows: its body is dropped
    bool hopBodyCapped = false;
    std::optional<std::string> location{};
    bool writeFailed = false;
    std::string writeError{};
    bool timedOut = false;
    bool pastBodyLimit = false;
    bool lengthTooLarge = false;
    // What the reply says of itself, gathered line by line for OnReplyHeaders.
    HttpReplyHeaders headers{};
    bool stoppedAtHeaders = false;  // OnReplyHeaders ended the Get before the body
    std::exception_ptr headersHookFailure{};

    // Sends the request for address and hands the reply's body on; the reply's status.
    long Perform(const std::string& address);

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);
    // The blank line after a reply's headers; false when the Get is to end there.
    bool OnHeadersEnd();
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
    if (!t->bodyBegun) {
        t->bodyBegun = true;
        long status = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
        t->redirectHop = t->client->HandleRedirects && IsRedirectStatus(status);
        curl_off_t length = -1;
        curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (!t->redirectHop && t->client->BodyLimit > 0 && length > t->client->BodyLimit) {
            t->pastBodyLimit = true;
            return 0;
        }
        if (!t->redirectHop && t->client->OnWorkBegin)
            t->client->OnWorkBegin(length);
    }
    const std::int64_t total = t->received + static_cast<std::int64_t>(bytes);
    if (t->redirectHop) {
        t->received = total;
        // Ends the hop's transfer; Perform takes it for the hop's end.
        if (total >= RedirectBodyCap) {
            t->hopBodyCapped = true;
            return 0;
        }
        return bytes;
    }
    if (t->client->BodyLimit > 0 && total > t->client->BodyLimit) {
        t->pastBodyLimit = true;
        return 0;
    }
    try {
        t->stream->Write(data, bytes);
    } catch (const std::exception& e) {
        t->writeFailed = true;
        t->writeError = e.what();
        return 0;
    }
    t->received = total;
    if (t->client->OnWork)
        t->client->OnWork(t->received);
    return bytes;
}

std::size_t HttpClient::Transfer::OnHeader(char* data, std::size_t size, std::size_t count,
                                           void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->lastActivity = Clock::now();
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        // An interim reply's headers are not the final one's.
        t->location.reset();
        std::string address = std::move(t->headers.FinalAddress);
        t->headers = HttpReplyHeaders{};
        t->headers.FinalAddress = std::move(address);
    }
    if (Trimmed(line).empty())
        return t->OnHeadersEnd() ? bytes : 0;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return bytes;
    const std::string name = LowerCase(line.substr(0, colon));
    const std::string_view value = line.substr(colon + 1);
    if (name == "location")
        t->location = Trimmed(value);
    else if (name == "content-type")
        t->headers.ContentType = Trimmed(value);
    else if (name == "content-disposition")
        t->headers.ContentDisposition = Trimmed(value);
    else if (name == "content-length") {
        // libcurl reads a length past its count as no length at all and the body to the
        // connection's end; the WinHTTP client refuses it, and so does this one.
        t->headers.ContentLength = ReplyLength(value);
        if (t->headers.ContentLength == ReplyLengthTooLarge) {
            t->lengthTooLarge = true;
            return 0;
        }
    }
    return bytes;
}

bool HttpClient::Transfer::OnHeadersEnd() {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Interim replies, redirects and failures have no body anyone reads.
    if (status < 200 || status > 299)
        return true;
    headers.Status = status;
    try {
        stoppedAtHeaders = !client->TakeReplyHeaders(headers);
    } catch (...) {
        headersHookFailure = std::current_exception();
        return false;
    }
    return !stoppedAtHeaders;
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
    // libcurl would quietly fall back to its default proxy port for a bad one.
    if (!ProxyParams.ProxyServer.empty() && ProxyParams.ProxyPort != 0 &&
        (ProxyParams.ProxyPort < 1 || ProxyParams.ProxyPort > 65535))
        throw HttpError("invalid proxy port " + std::to_string(ProxyParams.ProxyPort));
    const Clock::time_point deadline = TotalTimeout > 0
                                           ? Clock::now() + std::chrono::milliseconds(TotalTimeout)
                                           : Clock::time_point::max();

    Follow(url, [this, &stream, deadline](const std::string& address) {
        // A fresh handle per request; only the cookies carry over, through the share.
        std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
        if (!handle)
            throw HttpError("cannot create an HTTP session");
        Transfer transfer{
            .client = this, .curl = handle.get(), .stream = &stream, .deadline = deadline};
        transfer.headers.FinalAddress = address;
        const long status = transfer.Perform(address);
        return Reply{status, transfer.location};
    });
}

long HttpClient::Transfer::Perform(const std::string& address) {
    const HttpRequestSettings& request = client->Request;
    const HttpProxySettings& proxyParams = client->ProxyParams;

    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto addHeader = [&headers](const std::string& line) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown)
            throw HttpError("out of memory");
        headers.release();
        headers.reset(grown);
    };
    if (!request.Accept.empty())
        addHeader("Accept: " + request.Accept);
    if (!request.ContentType.empty())
        addHeader("Content-Type: " + request.ContentType);
    if (request.ContentLength >= 0)
        addHeader("Content-Length: " + std::to_string(request.ContentLength));

    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, ReceiveBufferSize);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.UserAgent.c_str());
    if (!request.Referer.empty())
        curl_easy_setopt(curl, CURLOPT_REFERER, request.Referer.c_str());
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    if (client->AllowCookies) {
        // The share keeps this client's cookies from one Get to the next; the empty file name
        // switches libcurl's cookie engine on without reading or writing any file.
        curl_easy_setopt(curl, CURLOPT_SHARE, client->session_->cookies);
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    }
    if (client->ConnectTimeout > 0)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(client->ConnectTimeout));
    // An explicit proxy or none at all: libcurl must not pick one up from the environment.
    if (!proxyParams.ProxyServer.empty() && proxyParams.ProxyPort != 0) {
        // libcurl reads a bare IPv6 address up to its first colon as the host: it wants the
        // brackets a URL puts around one.
        const std::string& server = proxyParams.ProxyServer;
        const std::string proxy = server.find(':') != std::string::npos && server.front() != '['
                                      ? "[" + server + "]"
                                      : server;
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(proxyParams.ProxyPort));
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    } else {
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    // Every header line and every request sent restarts the read clock, as a socket read
    // time-out restarts with each read: a slow but live server is not cut off.
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &Transfer::OnRequestReady);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);

    // libcurl's own timer ends the Get at its deadline: the progress calls, about once a second
    // while nothing arrives, would end it up to a second late.
    if (deadline != Clock::time_point::max()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            throw HttpError(PastTotalTimeout);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    }
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // A hop's body past its cap, or a reply the caller wanted only the headers of, ends the
    // request early on purpose; the dropped connection goes with the handle.
    if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && (hopBodyCapped || stoppedAtHeaders)))
        return status;
    if (headersHookFailure)
        std::rethrow_exception(headersHookFailure);
    if (writeFailed)
        throw HttpError("cannot store the reply: " + writeError);
    if (lengthTooLarge)
        throw HttpError("the reply's length is too large");
    if (pastBodyLimit)
        throw HttpError(PastBodyLimit);
    // A time-out of libcurl's before the deadline is the connection's own.
    if (result == CURLE_OPERATION_TIMEDOUT && Clock::now() >= deadline)
        throw HttpError(PastTotalTimeout);
    if (timedOut)
        throw HttpError("read timed out");
    if (client->disconnectRequested_.load())
        throw HttpError("disconnected");
    if (result == CURLE_HTTP_RETURNED_ERROR)
        throw HttpError("HTTP status " + std::to_string(status));
    throw HttpError(curl_easy_strerror(result));
}
