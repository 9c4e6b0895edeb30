#include "httpclient.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "addressresolve.h"
#include "addressscheme.h"
#include "winhttpcalls.h"
#include "winhttpcompletion.h"

// HttpClient over WinHTTP, the system's own HTTP stack, so that the Windows program needs no
// library of another vendor. The same contract as the libcurl client: cookies per client in
// memory, the read time-out on every wait (the headers of every hop included), redirects, a
// reply that is not a success throws, and Disconnect from another thread ends a Get at once.
// How the asynchronous calls are driven, and the invariants they keep: winhttpcompletion.h.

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
    // deadline: the GetTickCount64 the whole Get must end by; 0: none.
    Transfer(HttpClient& owner, ULONGLONG deadline);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Sends the request for address and waits for the reply's headers.
    void Send(const std::string& address);
    // Hands the body to stream, up to the client's BodyLimit; without one (a redirect hop's), reads
    // no more than RedirectBodyCap of it and drops that.
    void ReadBody(OutputStream* stream);
    // Waits for the call under way; throws when it failed or Disconnect came first.
    void Wait(const char* what);

    HttpClient& client;
    InternetHandle connection;
    HINTERNET request = nullptr;
    Completion* completion = new Completion;
    bool completionHandedOver = false;  // to the request's handle, which frees it
};

HttpClient::Transfer::Transfer(HttpClient& owner, ULONGLONG deadline) : client(owner) {
    completion->SetDeadline(deadline);
    // A Disconnect from here on stops this request's waits; one that came before it (since the
    // Get began) stops them as well.
    AcquireSRWLockExclusive(&client.session_->lock);
    client.session_->current = completion;
    if (client.disconnectRequested_.load())
        completion->Stop();
    ReleaseSRWLockExclusive(&client.session_->lock);
}

HttpClient::Transfer::~Transfer() {
    // Disconnect lets go of the completion before the handle's closing can free it.
    AcquireSRWLockExclusive(&client.session_->lock);
    client.session_->current = nullptr;
    ReleaseSRWLockExclusive(&client.session_->lock);
    completion->AwaitCallbacksBeforeClosing();
    // Ends a call still under way, as far as this Get is concerned.
    if (request)
        WinHttpCloseHandle(request);
    if (!completionHandedOver)
        delete completion;
    connection.reset();
}

void HttpClient::Transfer::Wait(const char* what) {
    if (!completion->Await())
        throw HttpError(completion->PastDeadline() ? PastTotalTimeout : "disconnected");
    if (const DWORD error = completion->Error())
        ThrowError(what, error);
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
    const ULONGLONG deadline = TotalTimeout > 0 ? GetTickCount64() + TotalTimeout : 0;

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
                session.get(), &Completion::OnStatus,
                WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                0) == WINHTTP_INVALID_STATUS_CALLBACK)
            ThrowLastError("watching the session");
        AllowCurrentTls(session.get());
        session_->session = session.release();
        session_->proxy = proxy;
    }

    Follow(url, [this, &stream, deadline](const std::string& address) {
        Transfer transfer(*this, deadline);
        transfer.Send(address);
        Reply reply{static_cast<long>(StatusCode(transfer.request)),
                    LocationHeader(transfer.request)};
        if (HandleRedirects && IsRedirectStatus(reply.status)) {
            // The hop's body is waited for, under the read time-out, as the libcurl client
            // waits for it: a server that falls silent there fails the Get on either client.
            transfer.ReadBody(nullptr);
        } else if (reply.status >= 200 && reply.status <= 299) {
            // Declining the body leaves it unread: the request's closing drops the connection.
            if (TakeReplyHeaders(
                    {.Status = reply.status,
                     .FinalAddress = address,
                     .ContentType = HeaderValue(transfer.request, L"Content-Type"),
                     .ContentDisposition = HeaderValue(transfer.request, L"Content-Disposition"),
                     .ContentLength = AnnouncedLength(transfer.request)}))
                transfer.ReadBody(&stream);
        }
        return reply;
    });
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
    request = WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), RequestVersion(),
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
    if (!client.Request.Referer.empty())
        AddHeader(request, "Referer: " + client.Request.Referer);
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
    const std::int64_t limit = stream ? client.BodyLimit : 0;
    if (limit > 0 && expected > limit)
        throw HttpError(PastBodyLimit);
    std::int64_t received = 0;
    bool announced = false;
    std::vector<char> taken(ReadBlockSize);
    // One byte past the limit is enough to tell a reply that goes past it.
    completion->StartReading(request, stream ? (limit > 0 ? limit + 1 : 0) : RedirectBodyCap);
    if (!WinHttpQueryDataAvailable(request, nullptr))
        ThrowLastError("waiting for the reply");
    for (bool ended = false; !ended;) {
        const Completion::Taken block = completion->TakeBlock(taken);
        if (block.stopped)
            throw HttpError(completion->PastDeadline() ? PastTotalTimeout : "disconnected");
        if (block.error != 0)
            ThrowError("reading the reply", block.error);
        ended = block.ended;
        if (block.resume && !ended && !WinHttpQueryDataAvailable(request, nullptr))
            ThrowLastError("waiting for the reply");
        if (!stream || block.count == 0)
            continue;
        if (limit > 0 && received + block.count > limit)
            throw HttpError(PastBodyLimit);
        if (!announced) {
            announced = true;
            if (client.OnWorkBegin)
                client.OnWorkBegin(expected);
        }
        try {
            stream->Write(taken.data(), block.count);
        } catch (const std::exception& e) {
            throw HttpError(std::string("cannot store the reply: ") + e.what());
        }
        received += block.count;
        if (client.OnWork)
            client.OnWork(received);
    }
    if (stream && expected >= 0 && received < expected)
        throw HttpError("the reply was cut short");
}
