#include "httpclient.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "addressscheme.h"
#include "replylength.h"

// HttpClient over WinHTTP, the system's own HTTP stack, so that the Windows program needs no
// library of another vendor. The same contract as the libcurl client: cookies per client in
// memory, the read time-out on every wait (the headers of every hop included), redirects, a
// reply that is not a success throws, and Disconnect from another thread ends a Get at once.
//
// WinHTTP is driven asynchronously although Get blocks: each call is started, then Get waits for
// its completion or for Disconnect, whichever comes first. A synchronous call cannot be woken
// reliably (closing its handle from another thread does not end a wait for data everywhere), and
// this way only the Get's own thread ever closes a handle.
//
// The waits are a condition variable's, not events': WinHTTP hands a body on in pieces of its
// own receive buffer (8 KiB under Wine), so a video is tens of thousands of calls, most of which
// complete at once on the calling thread. An event costs a round trip to the system (under Wine,
// to the wineserver) for each signal and each wait; a condition variable only when a thread
// really sleeps.

namespace {

// The body is handed on in blocks of up to this much.
constexpr DWORD ReadBlockSize = 256 * 1024;
// The longest a block's bytes wait before they are handed on, when the server is slow or silent.
constexpr DWORD ReadTakeInterval = 50;

// Our strings are 8-bit text in the system code page; WinHTTP takes UTF-16.
std::wstring Widen(const std::string& text) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
    return wide;
}

[[noreturn]] void ThrowLastError(const char* what) {
    const DWORD error = GetLastError();
    if (error == ERROR_WINHTTP_TIMEOUT)
        throw HttpError("read timed out");
    throw HttpError(std::string(what) + " failed (error " + std::to_string(error) + ")");
}

struct InternetHandleCloser {
    void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetHandleCloser>;

void SetNumberOption(HINTERNET handle, DWORD option, DWORD value) {
    if (!WinHttpSetOption(handle, option, &value, sizeof value))
        ThrowLastError("setting a request option");
}

void AddHeader(HINTERNET request, const std::string& line) {
    const std::wstring wide = Widen(line);
    if (!WinHttpAddRequestHeaders(request, wide.c_str(), static_cast<DWORD>(wide.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
        ThrowLastError("adding a header");
}

// The reply's announced body length, or -1 when it announces none.
std::int64_t AnnouncedLength(HINTERNET request) {
    wchar_t text[32];
    DWORD size = sizeof text;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                             text, &size, WINHTTP_NO_HEADER_INDEX)) {
        if (GetLastError() == ERROR_INSUFFICIENT_BUFFER)
            throw HttpError("the reply's length is too large");
        return -1;
    }
    std::string digits;
    for (const wchar_t* c = text; *c; ++c)
        digits += *c < 0x80 ? static_cast<char>(*c) : '?';
    const std::int64_t length = ReplyLength(digits);
    if (length == ReplyLengthTooLarge)
        throw HttpError("the reply's length is too large");
    return length;
}

// The address a redirect's Location names, seen from the address that was asked for.
std::string RedirectTarget(const std::string& from, const std::string& location) {
    if (!AddressScheme(location).empty())
        return location;
    const std::size_t hostStart = from.find("://") + 3;
    if (location.rfind("//", 0) == 0)
        return from.substr(0, hostStart - 2) + location;
    const std::size_t pathStart = std::min(from.find_first_of("/?#", hostStart), from.size());
    if (location.rfind('/', 0) == 0)
        return from.substr(0, pathStart) + location;
    // Relative to the folder of the path asked for.
    const std::size_t queryStart = std::min(from.find_first_of("?#", pathStart), from.size());
    const std::size_t folderEnd = from.rfind('/', queryStart);
    if (folderEnd == std::string::npos || folderEnd < pathStart)
        return from.substr(0, pathStart) + "/" + location;
    return from.substr(0, folderEnd + 1) + location;
}

std::string Narrow(const std::wstring& text) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::string Location(HINTERNET request) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                        WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
        throw HttpError("a redirect without a Location");
    std::wstring location(size / sizeof(wchar_t), L'\0');
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                             location.data(), &size, WINHTTP_NO_HEADER_INDEX))
        ThrowLastError("reading the redirect");
    location.resize(size / sizeof(wchar_t));
    return Narrow(location);
}

bool IsRedirect(DWORD status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

DWORD StatusCode(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        ThrowLastError("reading the status");
    return status;
}

// What WinHTTP's callbacks fill in for one request. It belongs to the request's handle: the
// handle's closing notice, the last one, frees it. So a Get that stops waiting (on Disconnect)
// can return at once, while a call that the system still finishes writes into memory of its own.
//
// The body is read by the callbacks themselves: each piece WinHTTP says has arrived is read at
// once, into a block, and the next is asked for, all on WinHTTP's thread. The Get's thread only
// wakes to take the block when it is full, at the end, or after ReadTakeInterval with bytes in
// it, so that a slow server shows its progress and the bytes before a silence are handed on.
// Only what has arrived is ever read: a read of more waits until all of it is there.
struct Completion {
    // Everything below is under lock. changed wakes the Get.
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    bool completed = false;  // the call under way completed (before the body)
    bool stopped = false;    // Disconnect came
    DWORD error = 0;

    // The body's reading.
    HINTERNET request = nullptr;
    std::vector<char> block = std::vector<char>(ReadBlockSize);
    DWORD filled = 0;       // bytes of block read so far
    bool reading = false;   // a read into block is under way
    bool paused = false;    // block is full: the Get asks for more once it has taken it
    bool ended = false;     // the body is over
    bool closing = false;   // the Get is about to close the request: no more calls
    int callsUnderWay = 0;  // calls the callbacks are making on the request

    // The Get is woken under the lock: it cannot go on, and close the handle that frees this,
    // before the wake-up is done.
    void Wake() { WakeAllConditionVariable(&changed); }
    void Lock() { AcquireSRWLockExclusive(&lock); }
    void Unlock() { ReleaseSRWLockExclusive(&lock); }

    void Complete() {
        Lock();
        completed = true;
        Wake();
        Unlock();
    }
    void Stop() {
        Lock();
        stopped = true;
        Wake();
        Unlock();
    }
    // Waits for the call under way to complete; false when Disconnect came first.
    bool Await() {
        Lock();
        while (!completed && !stopped)
            SleepConditionVariableSRW(&changed, &lock, INFINITE, 0);
        const bool done = completed;
        completed = false;
        Unlock();
        return done;
    }

    // Calls WinHTTP on the request from a callback, unless the Get is closing it. Under lock on
    // entry and on return; released during the call, which may call back at once.
    template <typename Call>
    void CallFromCallback(Call call) {
        if (closing)
            return;
        ++callsUnderWay;
        Unlock();
        const bool ok = call();
        const DWORD failure = ok ? 0 : GetLastError();
        Lock();
        --callsUnderWay;
        if (!ok && error == 0) {
            error = failure;
            reading = false;
            Wake();
        } else if (closing && callsUnderWay == 0) {
            Wake();
        }
    }
    void OnDataAvailable(DWORD available) {
        Lock();
        if (available == 0) {
            ended = true;
            Wake();
        } else {
            const DWORD room = static_cast<DWORD>(block.size()) - filled;
            const DWORD wanted = available < room ? available : room;
            char* into = block.data() + filled;
            reading = true;
            CallFromCallback([this, into, wanted] {
                return WinHttpReadData(request, into, wanted, nullptr) != FALSE;
            });
        }
        Unlock();
    }
    void OnReadComplete(DWORD count) {
        Lock();
        reading = false;
        filled += count;
        if (count == 0) {
            ended = true;
            Wake();
        } else if (filled == block.size()) {
            paused = true;
            Wake();
        } else if (!stopped) {
            CallFromCallback(
                [this] { return WinHttpQueryDataAvailable(request, nullptr) != FALSE; });
        }
        Unlock();
    }
    void OnError(DWORD failure) {
        Lock();
        reading = false;
        if (error == 0)
            error = failure;
        completed = true;
        Wake();
        Unlock();
    }
};

// TLS 1.2 (and 1.3 where the system has it), which Windows 7 and 8 leave off by default in
// WinHTTP although most https servers now ask for it. A system that does not know a flag
// refuses the whole setting: 1.2 alone is tried next, and a system without the option keeps its
// own default.
void AllowCurrentTls(HINTERNET session) {
    for (DWORD protocols : {static_cast<DWORD>(WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 |
                                               WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3),
                            static_cast<DWORD>(WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2)}) {
        if (WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                             sizeof protocols))
            return;
    }
}

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD length) {
    auto* completion = reinterpret_cast<Completion*>(context);
    if (!completion)
        return;  // the session's and the connections' own notices
    switch (status) {
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
            completion->Complete();
            break;
        case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
            completion->OnDataAvailable(*static_cast<DWORD*>(info));
            break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
            completion->OnReadComplete(length);
            break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
            completion->OnError(static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError);
            break;
        case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
            delete completion;
            break;
        default:
            break;
    }
}

}  // namespace

struct HttpClient::Session {
    ~Session() {
        if (session)
            WinHttpCloseHandle(session);
    }
    // The session keeps the client's cookies, in memory. The proxy is fixed when a session is
    // opened (the only place every WinHTTP honours it), so a Get with another proxy than the last
    // one opens a new session, and the cookies start again.
    HINTERNET session = nullptr;
    std::wstring proxy;
    // The request under way, for Disconnect to wake its Get; under lock.
    SRWLOCK lock = SRWLOCK_INIT;
    Completion* current = nullptr;
};

// One request of a Get: a redirect hop, or the reply whose body is read.
struct HttpClient::Transfer {
    explicit Transfer(HttpClient& owner);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Sends the request for address and waits for the reply's headers.
    void Send(const std::string& address);
    // Hands the body to stream, or, without one, reads it to its end and drops it.
    void ReadBody(OutputStream* stream);
    // Waits for the call under way; throws when it failed or Disconnect came first.
    void Wait(const char* what);
    // Throws when a call of the request failed.
    void Fail(const char* what);

    HttpClient& client;
    InternetHandle connection;
    HINTERNET request = nullptr;
    Completion* completion = new Completion;
    bool completionHandedOver = false;  // to the request's handle, which frees it
};

HttpClient::Transfer::Transfer(HttpClient& owner) : client(owner) {
    // A Disconnect from here on stops this request's waits; one that came before it (since the
    // Get began) stops them as well.
    AcquireSRWLockExclusive(&client.session_->lock);
    client.session_->current = completion;
    if (client.disconnectRequested_.load())
        completion->stopped = true;
    ReleaseSRWLockExclusive(&client.session_->lock);
}

HttpClient::Transfer::~Transfer() {
    // Disconnect lets go of the completion before the handle's closing can free it.
    AcquireSRWLockExclusive(&client.session_->lock);
    client.session_->current = nullptr;
    ReleaseSRWLockExclusive(&client.session_->lock);
    // No callback may call on the request once it is closed (its handle's value may come
    // back for another): wait for the calls they are making to return.
    completion->Lock();
    completion->closing = true;
    while (completion->callsUnderWay > 0)
        SleepConditionVariableSRW(&completion->changed, &completion->lock, INFINITE, 0);
    completion->Unlock();
    // Ends a call still under way, as far as this Get is concerned.
    if (request)
        WinHttpCloseHandle(request);
    if (!completionHandedOver)
        delete completion;
    connection.reset();
}

void HttpClient::Transfer::Wait(const char* what) {
    if (!completion->Await())
        throw HttpError("disconnected");
    Fail(what);
}

void HttpClient::Transfer::Fail(const char* what) {
    completion->Lock();
    const DWORD error = completion->error;
    completion->Unlock();
    if (error != 0) {
        SetLastError(error);
        ThrowLastError(what);
    }
}

HttpClient::HttpClient() : session_(std::make_unique<Session>()) {}

HttpClient::~HttpClient() = default;

void HttpClient::Disconnect() {
    AcquireSRWLockExclusive(&session_->lock);
    disconnectRequested_.store(true);
    if (session_->current)
        session_->current->Stop();
    ReleaseSRWLockExclusive(&session_->lock);
}

void HttpClient::Get(const std::string& url, OutputStream& stream) {
    if (const char* refusal = AddressRefusal(url))
        throw HttpError(refusal);
    const bool useProxy = !ProxyParams.ProxyServer.empty() && ProxyParams.ProxyPort != 0;
    if (useProxy && (ProxyParams.ProxyPort < 1 || ProxyParams.ProxyPort > 65535))
        throw HttpError("invalid proxy port " + std::to_string(ProxyParams.ProxyPort));
    // A Stop that came before the connection was opened still ends this Get, and only this one.
    if (disconnectRequested_.exchange(false))
        throw HttpError("disconnected");

    std::wstring proxy;
    if (useProxy) {
        std::string server = ProxyParams.ProxyServer;
        if (server.find(':') != std::string::npos && server.front() != '[')
            server = "[" + server + "]";  // an IPv6 address
        proxy = Widen(server + ":" + std::to_string(ProxyParams.ProxyPort));
    }
    if (!session_->session || proxy != session_->proxy) {
        if (session_->session)
            WinHttpCloseHandle(session_->session);
        session_->session = nullptr;
        // No agent of the session's own: each request sends the one it is given. Without a
        // proxy, none at all: the system's setting and the environment never come into it.
        InternetHandle session(WinHttpOpen(
            nullptr, proxy.empty() ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_NAMED_PROXY,
            proxy.empty() ? WINHTTP_NO_PROXY_NAME : proxy.c_str(), WINHTTP_NO_PROXY_BYPASS,
            WINHTTP_FLAG_ASYNC));
        if (!session)
            ThrowLastError("opening an HTTP session");
        // Without its callback a session's calls would complete unheard and a Get wait for
        // ever: such a session is not kept.
        if (WinHttpSetStatusCallback(
                session.get(), &OnStatus,
                WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                0) == WINHTTP_INVALID_STATUS_CALLBACK)
            ThrowLastError("watching the session");
        AllowCurrentTls(session.get());
        session_->session = session.release();
        session_->proxy = proxy;
    }

    connected_.store(true);
    try {
        // Redirects are followed here rather than inside WinHTTP, so that every hop gets the
        // same checks as the first address (no file:// or other scheme), the same time-outs and
        // the same count, whichever redirect statuses a WinHTTP follows by itself.
        std::string address = url;
        for (int hop = 0;; ++hop) {
            Transfer transfer(*this);
            transfer.Send(address);
            const DWORD status = StatusCode(transfer.request);
            if (HandleRedirects && IsRedirect(status)) {
                if (hop >= RedirectMaximum)
                    throw HttpError("too many redirects");
                address = RedirectTarget(address, Location(transfer.request));
                if (const char* refusal = AddressRefusal(address))
                    throw HttpError(std::string("redirected: ") + refusal);
                // The hop's body is waited for, under the read time-out, as libcurl does: a
                // server that falls silent there fails the Get on either client.
                transfer.ReadBody(nullptr);
                continue;
            }
            if (status < 200 || status > 299)
                throw HttpError("HTTP status " + std::to_string(status));
            transfer.ReadBody(&stream);
            break;
        }
    } catch (const HttpError&) {
        connected_.store(false);
        if (disconnectRequested_.exchange(false))
            throw HttpError("disconnected");
        throw;
    }
    connected_.store(false);
    // A Disconnect after the last byte is too late to matter.
    disconnectRequested_.store(false);
}

void HttpClient::Transfer::Send(const std::string& address) {
    std::wstring wide = Widen(address);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts))
        ThrowLastError("reading the address");
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    // The fragment names a place in the page for the browser; no request carries it.
    path.erase(std::min(path.find(L'#'), path.size()));
    if (path.empty())
        path = L"/";

    // The scheme's own port goes unnamed, as the address gave it: WinHTTP would otherwise
    // write it into the Host header and a proxy's request line, which libcurl leaves bare.
    const INTERNET_PORT defaultPort = parts.nScheme == INTERNET_SCHEME_HTTPS
                                          ? INTERNET_DEFAULT_HTTPS_PORT
                                          : INTERNET_DEFAULT_HTTP_PORT;
    const INTERNET_PORT port = parts.nPort == defaultPort ? INTERNET_DEFAULT_PORT : parts.nPort;
    connection.reset(WinHttpConnect(client.session_->session, host.c_str(), port, 0));
    if (!connection)
        ThrowLastError("connecting");
    // The address goes out as it was given, as the libcurl client sends it.
    const DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY |
                        (parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
    request = WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr,
                                 WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
    if (!request)
        ThrowLastError("opening the request");
    // From here on the callbacks find the completion, the closing notice included.
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(completion);
    if (!WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context))
        ThrowLastError("setting the request's context");
    completionHandedOver = true;

    // The read time-out bounds each wait: for the connection (with ConnectTimeout), for each
    // block, and, through the option of its own, for the headers.
    const int connectLimit =
        client.ConnectTimeout > 0 &&
                (client.ReadTimeout <= 0 || client.ConnectTimeout < client.ReadTimeout)
            ? client.ConnectTimeout
            : client.ReadTimeout;
    const int connectWait = connectLimit > 0 ? connectLimit : 0;
    const int readWait = client.ReadTimeout > 0 ? client.ReadTimeout : 0;
    if (!WinHttpSetTimeouts(request, connectWait, connectWait, readWait, readWait))
        ThrowLastError("setting the time-outs");
    SetNumberOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, static_cast<DWORD>(readWait));
    // No connection outlives its request, as none of the libcurl client's outlives its Get: a
    // pooled one (Wine pools them for the whole process, past the session's end) keeps its
    // server waiting for a request that never comes.
    SetNumberOption(request, WINHTTP_OPTION_DISABLE_FEATURE,
                    WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_KEEP_ALIVE |
                        (client.AllowCookies ? 0 : WINHTTP_DISABLE_COOKIES));

    AddHeader(request, "User-Agent: " + client.Request.UserAgent);
    // Any type when the caller names none, as libcurl sends it.
    AddHeader(request, "Accept: " + (client.Request.Accept.empty() ? std::string("*/*")
                                                                   : client.Request.Accept));
    if (!client.Request.ContentType.empty())
        AddHeader(request, "Content-Type: " + client.Request.ContentType);
    if (client.Request.ContentLength >= 0)
        AddHeader(request, "Content-Length: " + std::to_string(client.Request.ContentLength));

    if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                            0, context))
        ThrowLastError("sending the request");
    Wait("sending the request");
    if (!WinHttpReceiveResponse(request, nullptr))
        ThrowLastError("receiving the reply");
    Wait("receiving the reply");
}

void HttpClient::Transfer::ReadBody(OutputStream* stream) {
    const std::int64_t expected = AnnouncedLength(request);
    std::int64_t received = 0;
    bool announced = false;
    std::vector<char> taken(ReadBlockSize);
    completion->Lock();
    completion->request = request;
    completion->Unlock();
    if (!WinHttpQueryDataAvailable(request, nullptr))
        ThrowLastError("waiting for the reply");
    for (bool ended = false; !ended;) {
        Completion& c = *completion;
        c.Lock();
        for (;;) {
            if (c.stopped || c.error != 0)
                break;
            if (!c.reading && (c.paused || c.ended))
                break;
            if (!SleepConditionVariableSRW(&c.changed, &c.lock, ReadTakeInterval, 0) &&
                !c.reading && c.filled > 0)
                break;  // bytes have waited long enough
        }
        if (c.stopped) {
            c.Unlock();
            throw HttpError("disconnected");
        }
        const DWORD error = c.error;
        const DWORD count = c.filled;
        const bool resume = c.paused;
        ended = c.ended;
        // The callbacks go on into the other block while this one is handed on.
        if (error == 0) {
            c.block.swap(taken);
            c.filled = 0;
            c.paused = false;
        }
        c.Unlock();
        if (error != 0)
            Fail("reading the reply");
        if (resume && !ended && !WinHttpQueryDataAvailable(request, nullptr))
            ThrowLastError("waiting for the reply");
        if (!stream || count == 0)
            continue;
        if (!announced) {
            announced = true;
            if (client.OnWorkBegin)
                client.OnWorkBegin(expected);
        }
        try {
            stream->Write(taken.data(), count);
        } catch (const std::exception& e) {
            throw HttpError(std::string("cannot store the reply: ") + e.what());
        }
        received += count;
        if (client.OnWork)
            client.OnWork(received);
    }
    if (stream && expected >= 0 && received < expected)
        throw HttpError("the reply was cut short");
}
