#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

// What both Windows clients of the benchmark read of themselves.

inline long long NowNs() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<long long>(static_cast<double>(now.QuadPart) * 1e9 /
                                  static_cast<double>(frequency.QuadPart));
}

struct MemoryFigures {
    long long workingSetKiB = -1;
    long long peakKiB = -1;
};

inline MemoryFigures Memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return {};
    return {static_cast<long long>(counters.WorkingSetSize / 1024),
            static_cast<long long>(counters.PeakWorkingSetSize / 1024)};
}
