#pragma once

#include <windows.h>
#include <winhttp.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The WinHTTP client's small pieces, each a call or two of WinHTTP's as the client makes them:
// text between our code page and WinHTTP's UTF-16, errors as HttpError, request settings, and
// what the client reads from a reply's headers.

// Our strings are 8-bit text in the system code page; WinHTTP takes UTF-16.
std::wstring Widen(const std::string& text);
std::string Narrow(const std::wstring& text);

// Throws the HttpError that says what failed, for a WinHTTP or system error code.
[[noreturn]] void ThrowError(const char* what, DWORD error);
// The same for the calling thread's last error.
[[noreturn]] void ThrowLastError(const char* what);

struct InternetHandleCloser {
    void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetHandleCloser>;

void SetNumberOption(HINTERNET handle, DWORD option, DWORD value);
void AddHeader(HINTERNET request, const std::string& line);
// TLS 1.2 (and 1.3 where the system has it) for every request of the session.
void AllowCurrentTls(HINTERNET session);

// The HTTP version the client's requests are made in: WinHTTP's own, or HTTP/1.0 where a
// chunked body cut short would pass for a whole one.
const wchar_t* RequestVersion();

// The reply's announced body length, or -1 when it announces none.
std::int64_t AnnouncedLength(HINTERNET request);
DWORD StatusCode(HINTERNET request);
// A header of the reply as it came, by its name; empty when it has none.
std::string HeaderValue(HINTERNET request, const wchar_t* name);
// The reply's Location as it came (empty when it came empty), or nothing when it has none.
std::optional<std::string> LocationHeader(HINTERNET request);
