// One transfer through the worker's own path, in a process of its own so that the benchmark
// can take its CPU time and peak memory from wait4 alone:
//   bench_client URL FILE
// runs TGetPage::Download (the ".down" file, the rename onto FILE, the gauge's reports) on
// this thread and prints one line:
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

#include "getpage.h"
#include "proxyvariables.h"
#include "sharedstate.h"

namespace {

long long placingNs = -1;

// Counts the gauge's reports as the window would receive them, one per change.
class CountingSink : public TGetPageSink {
  public:
    void Progress(int percent) override {
        ++updates;
        last = percent;
    }
    void Posted(unsigned) override {}

    const auto sink = std::make_shared<CountingSink>();
    long long downloadNs = 0;
    {
        TGetPage worker(argv[1], argv[2], sink);
        // The run's own copies, as Execute would take them before calling Download, which runs
        // on this thread.
        worker.FURL = worker.URL;
        worker.FSaveFile = worker.SaveFile;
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
