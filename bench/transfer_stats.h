#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "transfer_processes.h"

// The figures of a benchmark run: what each run measured, and the medians of a cell.

namespace bench {

// One run of bench_client: the process, and what the client said of itself.
struct OursRun {
    Child child;
    int updates = 0;
    int last = -1;
    double placingUs = 0;
    double downloadS = 0;
    long hwmKiB = 0;
};

double Median(std::vector<double> values);  // NaN for none
double Max(const std::vector<double>& values);

// Medians of one set of runs against curl; ratios both of the medians and as the median of the
// per-pair ratios. The second is what the targets are judged on: each pair ran back to back,
// so the load the machine had at that moment cancels out of its ratio.
struct Summary {
    double oursWall, curlWall, wallRatio, pairWallRatio;
    double oursCpu, curlCpu, cpuRatio, pairCpuRatio;
    double oursRssMiB, oursHwmMiB, curlRssMiB;
    int maxUpdates;
    double placingUs, placingMaxUs;
    double downloadS;
    double limitWall, limitCpu;
    // Our wall time against the limit's (curl to /dev/null): how close we come to a client
    // that writes nothing. Median of the per-pair ratios, and the ratio of the medians.
    double pairLimitRatio, limitRatio;
    double serverCpu;  // while serving ours
};

// ours[i] and curl[i] ran as a pair; limit may be empty.
Summary Summarise(const std::vector<OursRun>& ours, const std::vector<Child>& curl,
                  const std::vector<Child>& limit);

// Medians of plain child runs: wall, CPU and the server's CPU.
struct ChildMedians {
    double wall, cpu, serverCpu;
};
ChildMedians MediansOf(const std::vector<Child>& runs);

// All runs of one size and form, and their figures, worked out once when the runs are done.
struct Cell {
    std::uint64_t size = 0;
    std::string form;
    std::vector<OursRun> ours, cand;
    std::vector<Child> curl, limit;

    Summary summary{};               // ours against curl
    Summary candidateSummary{};      // the candidate against curl, when there is one
    double candidateWallVsOurs = 0;  // median of the per-run ratios candidate/ours
    double candidateCpuVsOurs = 0;

    void Summarise();
};

// A direct link's transfers against a watch page's video (get_video's redirect to the bytes),
// the same worker taking turns on one size.
struct LinkCell {
    std::uint64_t size = 0;
    std::vector<OursRun> watch, direct;

    Summary summary{};  // the direct link against the watch page's video, as ours against curl

    void Summarise();
};

}  // namespace bench
