// What the checks of nativeparts.exe share (nativeparts.h).

#include <windows.h>

#include <cstdio>
#include <string>

#include "nativeparts.h"

namespace parts {

// Report passes this to fprintf unchecked, so it must be an open stream before the first check
// reports.
FILE* out = nullptr;

void Report(const char* name, const std::string& problem) {
    if (problem.empty())
        std::fprintf(out, "ok %s\n", name);
    else
        std::fprintf(out, "FAILED %s: %s\n", name, problem.c_str());
}

HWND Window(const char* windowClass, HWND parent) {
    return CreateWindowExA(0, windowClass, "", (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, 0, 0,
                           400, 300, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
}

std::string Hex(const char* what, HRESULT result) {
    // snprintf cuts whatever does not fit, so an overlong label loses its end instead of
    // overrunning.
    char text[96];
    std::snprintf(text, sizeof text, "%s %08lx", what, static_cast<unsigned long>(result));
    return text;
}

void Add(std::string& problem, const std::string& more) {
    // Two problems read "a; b"; the first gets no separator.
    problem += (problem.empty() ? "" : "; ") + more;
}

}  // namespace parts
