#include "winhttpcalls.h"

#include <optional>

#include "httpclient.h"
#include "replylength.h"

std::wstring Widen(const std::string& text) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
    return wide;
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

void ThrowError(const char* what, DWORD error) {
    // WinHTTP's own time-out, or the socket's (Wine hands a receive's WSAETIMEDOUT on as it
    // is): the same words as the libcurl client's either way.
    if (error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT)
        throw HttpError("read timed out");
    throw HttpError(std::string(what) + " failed (error " + std::to_string(error) + ")");
}

void ThrowLastError(const char* what) {
    ThrowError(what, GetLastError());
}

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

// Windows 7 and 8 leave TLS 1.2 off by default in WinHTTP although most https servers now ask
// for it. A system that does not know a flag refuses the whole setting: 1.2 alone is tried
// next, and a system without the option keeps its own default.
void AllowCurrentTls(HINTERNET session) {
    for (DWORD protocols : {static_cast<DWORD>(WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 |
                                               WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3),
                            static_cast<DWORD>(WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2)}) {
        if (WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                             sizeof protocols))
            return;
    }
}

// WinHTTP hands a chunked body on without its framing. Windows' fails the read when the
// connection ends before the last chunk (ERROR_WINHTTP_CONNECTION_ERROR); Wine's reports a plain
// end of data, and the bytes so far would be saved as the video. There the requests go in
// HTTP/1.0, which no reply may be chunked to: a body whose length the server knows then comes
// with its Content-Length, and ReadBody fails one that ends short of it. Windows keeps HTTP/1.1
// and its own check of the chunks.
const wchar_t* RequestVersion() {
    static const bool wine =
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine ? L"HTTP/1.0" : nullptr;
}

namespace {

// A header's text, read into a buffer of the size WinHTTP names for it (a fixed one would
// refuse a long value the shared parser takes, a Content-Length with many leading zeros say);
// nothing when the reply has no such header.
std::optional<std::wstring> HeaderText(HINTERNET request, DWORD query, const char* what,
                                       const wchar_t* name = WINHTTP_HEADER_NAME_BY_INDEX) {
    DWORD size = 0;
    if (WinHttpQueryHeaders(request, query, name, WINHTTP_NO_OUTPUT_BUFFER, &size,
                            WINHTTP_NO_HEADER_INDEX) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return std::nullopt;
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (!WinHttpQueryHeaders(request, query, name, text.data(), &size, WINHTTP_NO_HEADER_INDEX))
        ThrowLastError(what);
    text.resize(size / sizeof(wchar_t));
    return text;
}

}  // namespace

std::int64_t AnnouncedLength(HINTERNET request) {
    const std::optional<std::wstring> text =
        HeaderText(request, WINHTTP_QUERY_CONTENT_LENGTH, "reading the reply's length");
    if (!text)
        return -1;
    std::string digits;
    for (const wchar_t c : *text)
        digits += c < 0x80 ? static_cast<char>(c) : '?';
    const std::int64_t length = ReplyLength(digits);
    if (length == ReplyLengthTooLarge)
        throw HttpError("the reply's length is too large");
    return length;
}

DWORD StatusCode(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        ThrowLastError("reading the status");
    return status;
}

std::optional<std::string> LocationHeader(HINTERNET request) {
    const std::optional<std::wstring> text =
        HeaderText(request, WINHTTP_QUERY_LOCATION, "reading the redirect");
    if (!text)
        return std::nullopt;
    return Narrow(*text);
}

std::string HeaderValue(HINTERNET request, const wchar_t* name) {
    // By its name: Wine's table of known headers has no Content-Disposition.
    const std::optional<std::wstring> text =
        HeaderText(request, WINHTTP_QUERY_CUSTOM, "reading the reply", name);
    return text ? Narrow(*text) : std::string();
}
