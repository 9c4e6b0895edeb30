#include <windows.h>
#include <winsock2.h>

#include <cstdio>

#include "windowssuite.h"

namespace {

std::string scratch;

}  // namespace

const std::string& ScratchFolder() {
    return scratch;
}

// windows_tests.exe [GoogleTest options] SCRATCH_FOLDER
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [GoogleTest options] SCRATCH_FOLDER\n", argv[0]);
        return 2;
    }
    scratch = argv[1];
    // The suites' temporary folders go there too, not into the prefix's own.
    if (!SetEnvironmentVariableA("TMP", scratch.c_str()) ||
        !SetEnvironmentVariableA("TEMP", scratch.c_str()))
        return 2;
    // The loopback services of the suites listen through Winsock.
    WSADATA winsock;
    if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0)
        return 2;
    const int result = RUN_ALL_TESTS();
    WSACleanup();
    return result;
}
