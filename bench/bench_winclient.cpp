// The Windows side of the transfer benchmark, run under Wine: one TGetPage::Download into a
// file, as the native program's worker runs it (the WinHTTP client, the ".down" file, the
// rename, the gauge's reports counted on this thread):
//   bench_winclient URL FILE
// prints one line
//   ok updates=U last=P transfer_ns=D start_kib=S peak_kib=K
// U and P as bench_client prints them, D the time of the whole Download call, S the working
// set just before it and K the peak working set after it (Wine fills both from the process's
// own VmRSS and VmHWM). Exit status 0 when the worker reports success.

#include <cstdio>
#include <memory>

#include "countingsink.h"
#include "getpage.h"
#include "sharedstate.h"
#include "winbench.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_winclient URL FILE\n");
        return 2;
    }
    StopPressed = false;
    const auto sink = std::make_shared<CountingSink>();
    TGetPage worker(argv[1], argv[2], sink);
    worker.FURL = worker.URL;
    worker.FSaveFile = worker.SaveFile;
    const MemoryFigures before = Memory();
    const long long start = NowNs();
    worker.Download();
    const long long transferNs = NowNs() - start;
    const MemoryFigures after = Memory();
    if (!worker.Success) {
        std::fprintf(stderr, "bench_winclient: the transfer of %s failed\n", argv[1]);
        return 1;
    }
    std::printf("ok updates=%d last=%d transfer_ns=%lld start_kib=%lld peak_kib=%lld\n",
                sink->updates, sink->last, transferNs, before.workingSetKiB, after.peakKiB);
    return 0;
}
