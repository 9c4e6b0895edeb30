#include "transfer_report.h"

#include <sys/resource.h>

#include <algorithm>
#include <map>
#include <utility>

#include "transfer_options.h"

namespace bench {

RunLog::RunLog(const std::string& path) {
    if (path.empty())
        return;
    file_ = std::fopen(path.c_str(), "w");
    if (!file_)
        Fail("cannot write " + path);
    std::fprintf(file_,
                 "size\tform\tclient\tpair\twall_s\tcpu_s\tmaxrss_kib\tupdates\tplacing_us\t"
                 "server_cpu_s\n");
}

RunLog::~RunLog() {
    if (file_)
        std::fclose(file_);
}

void RunLog::Add(const Cell& cell, const char* who, int pair, const Child& run, int updates,
                 double placingUs) {
    if (!file_)
        return;
    std::fprintf(file_, "%llu\t%s\t%s\t%d\t%.6f\t%.6f\t%ld\t%d\t%.1f\t%.6f\n",
                 static_cast<unsigned long long>(cell.size), cell.form.c_str(), who, pair, run.wall,
                 run.cpu, run.maxRssKiB, updates, placingUs, run.serverCpu);
    std::fflush(file_);
}

void RunLog::Add(const Cell& cell, const char* who, int pair, const OursRun& run) {
    Add(cell, who, pair, run.child, run.updates, run.placingUs);
}

void PrintTable(const std::vector<Cell>& cells, const StartCost& start) {
    std::printf(
        "Medians per size and form. ratio = ours/curl: median of the per-pair ratios, and in "
        "brackets the ratio of the medians.\nCPU = user+sys of the client process (wait4); "
        "RSS = largest ru_maxrss of the client over the runs; gauge = most\nprogress reports "
        "in one transfer; limit = curl -o /dev/null from the same server;\nvs limit = "
        "our wall time / the limit's, median of the per-pair ratios [ratio of the medians].\n\n");
    std::printf(
        "%-8s %-7s %5s | %8s %8s %5s %6s | %7s %7s %5s %6s | %6s %6s | %5s | %8s %5s | %8s %6s\n",
        "size", "form", "pairs", "wall us", "curl", "ratio", "[med]", "CPU us", "curl", "ratio",
        "[med]", "RSS us", "curl", "gauge", "limit", "GB/s", "vs limit", "[med]");
    for (const Cell& cell : cells) {
        const Summary& s = cell.summary;
        std::printf(
            "%-8s %-7s %5zu | %7.3fs %7.3fs %5.2f [%4.2f] | %6.3fs %6.3fs %5.2f [%4.2f] | "
            "%4.1fMi %4.1fMi | %5d | %7.3fs %5.2f | %8.2f [%4.2f]\n",
            SizeName(cell.size).c_str(), cell.form.c_str(), cell.ours.size(), s.oursWall,
            s.curlWall, s.pairWallRatio, s.wallRatio, s.oursCpu, s.curlCpu, s.pairCpuRatio,
            s.cpuRatio, s.oursRssMiB, s.curlRssMiB, s.maxUpdates, s.limitWall,
            static_cast<double>(cell.size) / 1e9 / s.limitWall, s.pairLimitRatio, s.limitRatio);
    }
    std::printf(
        "\nMore of the same runs: throughput (MB/s of the median wall) ours / curl / limit; "
        "curl's CPU in the limit runs;\nthe server's CPU while serving ours, also as a share of "
        "our wall time; our time inside Download; our own VmHWM;\nthe wall ratio with each "
        "client's empty-transfer time taken off (what is left of the process start)\n");
    for (const Cell& cell : cells) {
        const Summary& s = cell.summary;
        const double mb = static_cast<double>(cell.size) / 1e6;
        std::printf(
            "  %-8s %-7s %5.0f / %5.0f / %5.0f  limit CPU %6.3fs  server %6.3fs = %3.0f%%  "
            "Download %6.3fs  VmHWM %4.1f MiB  net %4.2f\n",
            SizeName(cell.size).c_str(), cell.form.c_str(), mb / s.oursWall, mb / s.curlWall,
            mb / s.limitWall, s.limitCpu, s.serverCpu, 100 * s.serverCpu / s.oursWall, s.downloadS,
            s.oursHwmMiB, (s.oursWall - start.ours) / (s.curlWall - start.curl));
    }
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    std::printf(
        "  (this driver's own peak RSS, a floor under every child's ru_maxrss: %.1f MiB)\n\n",
        static_cast<double>(self.ru_maxrss) / 1024);
}

void PrintCandidate(const std::vector<Cell>& cells, const std::string& candidate) {
    std::printf(
        "Candidate %s, in the same rotation (cand/curl and cand/ours: medians of the "
        "per-run ratios)\n",
        candidate.c_str());
    std::printf("  %-8s %-7s | %8s %8s %8s %9s %8s | %7s %7s %8s %9s | %6s\n", "size", "form",
                "wall cand", "ours", "cand/crl", "cand/ours", "cand/lim", "CPU cand", "ours",
                "cand/crl", "cand/ours", "RSS");
    for (const Cell& cell : cells) {
        const Summary& c = cell.candidateSummary;
        const Summary& o = cell.summary;
        std::printf(
            "  %-8s %-7s | %7.3fs %7.3fs %8.2f %9.2f %8.2f | %6.3fs %6.3fs %8.2f %9.2f | %4.1fMi\n",
            SizeName(cell.size).c_str(), cell.form.c_str(), c.oursWall, o.oursWall, c.pairWallRatio,
            cell.candidateWallVsOurs, c.pairLimitRatio, c.oursCpu, o.oursCpu, c.pairCpuRatio,
            cell.candidateCpuVsOurs, c.oursRssMiB);
    }
    std::printf("\n");
}

namespace {

// The largest value of one figure over the cells it is judged on, and where it was.
struct Worst {
    double value = 0;
    std::string at;

    void Take(double candidate, const Cell& cell) {
        if (at.empty() || candidate > value) {
            value = candidate;
            at = SizeName(cell.size) + " " + cell.form;
        }
    }
    // One line of the verdicts; nothing when no cell was judged.
    void Print(const char* target, double limit, const char* unit = "") const {
        if (at.empty())
            return;
        std::printf("  %s %s: worst %.2f%s (%s)\n", value <= limit ? "held  " : "MISSED", target,
                    value, unit, at.c_str());
    }
};

}  // namespace

void PrintTargets(const std::vector<Cell>& cells) {
    Worst wall, cpu, closeWall, limit, peakRss;
    int maxUpdates = 0;
    std::map<std::string, std::pair<double, double>> rssByForm;  // form: at 16 MiB, at 1 GiB
    for (const Cell& cell : cells) {
        const Summary& s = cell.summary;
        wall.Take(s.pairWallRatio, cell);
        peakRss.Take(s.oursRssMiB, cell);
        if (cell.size == 256 * MiB || cell.size == GiB) {
            cpu.Take(s.pairCpuRatio, cell);
            closeWall.Take(s.pairWallRatio, cell);
            limit.Take(s.pairLimitRatio, cell);
        }
        maxUpdates = std::max(maxUpdates, s.maxUpdates);
        if (cell.size == 16 * MiB)
            rssByForm[cell.form].first = s.oursRssMiB;
        if (cell.size == GiB)
            rssByForm[cell.form].second = s.oursRssMiB;
    }
    auto verdict = [](bool held) { return held ? "held  " : "MISSED"; };
    std::printf("Targets (medians of the per-pair ratios, this run)\n");
    wall.Print("wall ours/curl <= 1.00 at every size", 1.00);
    closeWall.Print("wall ours/curl <= 0.70 at 256 MiB and 1 GiB", 0.70);
    limit.Print("wall ours/limit <= 1.20 at 256 MiB and 1 GiB", 1.20);
    cpu.Print("CPU ours/curl <= 0.90 at 256 MiB and 1 GiB", 0.90);
    peakRss.Print("peak RSS <= 24 MiB at every size", 24.0, " MiB");
    for (const auto& [form, rss] : rssByForm) {
        if (rss.first <= 0 || rss.second <= 0)
            continue;
        const double growth = rss.second - rss.first;
        std::printf(
            "  %s peak RSS at 1 GiB within 8 MiB of 16 MiB (%s): %+.1f MiB (%.1f -> %.1f)\n",
            verdict(growth <= 8.0), form.c_str(), growth, rss.first, rss.second);
    }
    std::printf("  %s at most 101 gauge updates per transfer: at most %d\n",
                verdict(maxUpdates <= 101), maxUpdates);
}

void PrintDirectLinks(const std::vector<LinkCell>& cells) {
    std::printf(
        "A direct link (video/mp4, Content-Disposition, the page as Referer) against a watch "
        "page's video\n(get_video's redirect to the bytes), the same worker taking turns; ratio "
        "= direct/watch, median of the per-pair\nratios [ratio of the medians]\n");
    std::printf("  %-8s %5s | %8s %8s %5s %6s | %7s %7s %5s %6s\n", "size", "pairs", "watch",
                "direct", "ratio", "[med]", "CPU w", "CPU d", "ratio", "[med]");
    double worst = 0;
    std::string at;
    for (const LinkCell& cell : cells) {
        const Summary& s = cell.summary;
        std::printf("  %-8s %5zu | %7.3fs %7.3fs %5.2f [%4.2f] | %6.3fs %6.3fs %5.2f [%4.2f]\n",
                    SizeName(cell.size).c_str(), cell.direct.size(), s.curlWall, s.oursWall,
                    s.pairWallRatio, s.wallRatio, s.curlCpu, s.oursCpu, s.pairCpuRatio, s.cpuRatio);
        if (at.empty() || s.pairWallRatio > worst) {
            worst = s.pairWallRatio;
            at = SizeName(cell.size);
        }
    }
    if (!at.empty()) {
        std::printf("  %s wall direct/watch <= 1.10 at every size: worst %.2f (%s)\n",
                    worst <= 1.10 ? "held  " : "MISSED", worst, at.c_str());
    }
    std::printf("\n");
}

}  // namespace bench
