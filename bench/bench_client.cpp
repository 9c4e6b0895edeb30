// One transfer through the worker's own path, in a process of its own so that the benchmark
// can take its CPU time and peak memory from wait4 alone:
//   bench_client URL FILE [REFERER]
// runs TGetPage::Download (with REFERER as the page a direct link was found on, when given) (the
// ".down" file, the rename onto FILE, the gauge's reports) on this thread and prints one line:
//   ok updates=U last=P placing_ns=N download_ns=D hwm_kib=K
// U is the number of progress reports, P the last percentage, N the time of the
// rename that put the file in place, D the time of the whole Download call (what the
// process spends beyond it is its own start and end) and K its own peak RSS from /proc.
// Exit status 0 when the worker reports success.

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "countingsink.h"
#include "getpage.h"
#include "proxyvariables.h"
#include "sharedstate.h"

namespace {

long long placingNs = -1;

long long NowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long PeakRssKiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kib = std::strtol(line + 6, nullptr, 10);
    }
    std::fclose(status);
    return kib;
}

}  // namespace

// The worker places the file with std::filesystem::rename, which ends in the C library's
// rename. Defining it here interposes on that call for the whole process, so the figure is
// the worker's own rename and not a re-enactment of it.
extern "C" int rename(const char* from, const char* to) noexcept {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    const long long start = NowNs();
    const int result = real(from, to);
    placingNs = NowNs() - start;
    return result;
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: bench_client URL FILE [REFERER]\n");
        return 2;
    }
    // The worker honours the desktop's proxy variables; the benchmark server is on the
    // loopback and must be reached directly whatever the caller's environment says.
    for (const ProxyVariable& variable : ProxyVariables) {
        ::unsetenv(variable.LowerCase);
        ::unsetenv(variable.UpperCase);
    }
    StopPressed = false;

    const auto sink = std::make_shared<CountingSink>();
    long long downloadNs = 0;
    {
        TGetPage worker(argv[1], argv[2], sink);
        // The run's own copies, as Execute would take them before calling Download, which runs
        // on this thread.
        worker.FURL = worker.URL;
        worker.FSaveFile = worker.SaveFile;
        if (argc == 4)
            worker.Referer = argv[3];
        const long long start = NowNs();
        worker.Download();
        downloadNs = NowNs() - start;
        if (!worker.Success) {
            std::fprintf(stderr, "bench_client: the transfer of %s failed\n", argv[1]);
            return 1;
        }
    }
    const int updates = sink->updates;
    const int last = sink->last;
    std::printf("ok updates=%d last=%d placing_ns=%lld download_ns=%lld hwm_kib=%ld\n", updates,
                last, placingNs, downloadNs, PeakRssKiB());
    return 0;
}
