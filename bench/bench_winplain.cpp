// The reference of the Windows transfer benchmark: the plainest synchronous WinHTTP loop, as
// a program that only wants a file would write it. 1 MiB reads, each written to the file as
// it comes.
//   bench_winplain URL FILE
// prints one line
//   ok transfer_ns=D start_kib=S peak_kib=K
// with the same meanings as bench_winclient's. No redirects, no proxy.

#include <windows.h>
#include <winhttp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "winbench.h"

namespace {

constexpr DWORD ReadSize = 1024 * 1024;

std::wstring Widen(const char* text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    wide.resize(wide.size() - 1);
    return wide;
}

int Fail(const char* what) {
    std::fprintf(stderr, "bench_winplain: %s failed (error %lu)\n", what, GetLastError());
    return 1;
}

int Transfer(const char* url, const char* file) {
    const std::wstring address = Widen(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(address.c_str(), 0, 0, &parts))
        return Fail("WinHttpCrackUrl");
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    const std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);

    HINTERNET session = WinHttpOpen(L"bench", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session)
        return Fail("WinHttpOpen");
    HINTERNET connection = WinHttpConnect(session, host.c_str(), parts.nPort, 0);
    if (!connection)
        return Fail("WinHttpConnect");
    HINTERNET request = WinHttpOpenRequest(connection, L"GET", path.c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
    if (!request)
        return Fail("WinHttpOpenRequest");
    if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                            0, 0))
        return Fail("WinHttpSendRequest");
    if (!WinHttpReceiveResponse(request, nullptr))
        return Fail("WinHttpReceiveResponse");

    HANDLE out =
        CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return Fail("CreateFileA");
    std::vector<char> block(ReadSize);
    for (;;) {
        DWORD read = 0;
        if (!WinHttpReadData(request, block.data(), ReadSize, &read))
            return Fail("WinHttpReadData");
        if (read == 0)
            break;
        DWORD written = 0;
        if (!WriteFile(out, block.data(), read, &written, nullptr) || written != read)
            return Fail("WriteFile");
    }
    CloseHandle(out);
    WinHttpCloseHandle(request);
    WinHttpCloseHandle(connection);
    WinHttpCloseHandle(session);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_winplain URL FILE\n");
        return 2;
    }
    const MemoryFigures before = Memory();
    const long long start = NowNs();
    if (const int status = Transfer(argv[1], argv[2]))
        return status;
    const long long transferNs = NowNs() - start;
    const MemoryFigures after = Memory();
    std::printf("ok transfer_ns=%lld start_kib=%lld peak_kib=%lld\n", transferNs,
                before.workingSetKiB, after.peakKiB);
    return 0;
}
