#include "transfer_stats.h"

#include <algorithm>
#include <cmath>

namespace bench {

double Median(std::vector<double> values) {
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Max(const std::vector<double>& values) {
    return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
}

Summary Summarise(const std::vector<OursRun>& ours, const std::vector<Child>& curl,
                  const std::vector<Child>& limit) {
    std::vector<double> ow, oc, cw, cc, pw, pc, pl, rss, hwm, crss, placing, download, sc;
    Summary s{};
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const OursRun& o = ours[i];
        const Child& c = curl[i];
        ow.push_back(o.child.wall);
        oc.push_back(o.child.cpu);
        cw.push_back(c.wall);
        cc.push_back(c.cpu);
        pw.push_back(o.child.wall / c.wall);
        pc.push_back(o.child.cpu / c.cpu);
        if (i < limit.size())
            pl.push_back(o.child.wall / limit[i].wall);
        rss.push_back(static_cast<double>(o.child.maxRssKiB) / 1024);
        hwm.push_back(static_cast<double>(o.hwmKiB) / 1024);
        crss.push_back(static_cast<double>(c.maxRssKiB) / 1024);
        placing.push_back(o.placingUs);
        download.push_back(o.downloadS);
        s.maxUpdates = std::max(s.maxUpdates, o.updates);
        sc.push_back(o.child.serverCpu);
    }
    s.oursWall = Median(ow);
    s.curlWall = Median(cw);
    s.wallRatio = s.oursWall / s.curlWall;
    s.pairWallRatio = Median(pw);
    s.oursCpu = Median(oc);
    s.curlCpu = Median(cc);
    s.cpuRatio = s.oursCpu / s.curlCpu;
    s.pairCpuRatio = Median(pc);
    s.oursRssMiB = Max(rss);
    s.oursHwmMiB = Max(hwm);
    s.curlRssMiB = Max(crss);
    s.placingUs = Median(placing);
    s.placingMaxUs = Max(placing);
    s.downloadS = Median(download);
    const ChildMedians limits = MediansOf(limit);
    s.limitWall = limits.wall;
    s.limitCpu = limits.cpu;
    s.pairLimitRatio = Median(pl);
    s.limitRatio = s.oursWall / s.limitWall;
    s.serverCpu = Median(sc);
    return s;
}

ChildMedians MediansOf(const std::vector<Child>& runs) {
    std::vector<double> wall, cpu, serverCpu;
    for (const Child& c : runs) {
        wall.push_back(c.wall);
        cpu.push_back(c.cpu);
        serverCpu.push_back(c.serverCpu);
    }
    return {Median(wall), Median(cpu), Median(serverCpu)};
}

void Cell::Summarise() {
    summary = bench::Summarise(ours, curl, limit);
    if (cand.empty())
        return;
    candidateSummary = bench::Summarise(cand, curl, limit);
    std::vector<double> wallVsOurs, cpuVsOurs;
    for (std::size_t i = 0; i < cand.size(); ++i) {
        wallVsOurs.push_back(cand[i].child.wall / ours[i].child.wall);
        cpuVsOurs.push_back(cand[i].child.cpu / ours[i].child.cpu);
    }
    candidateWallVsOurs = Median(wallVsOurs);
    candidateCpuVsOurs = Median(cpuVsOurs);
}

void LinkCell::Summarise() {
    std::vector<Child> watchRuns;
    for (const OursRun& w : watch)
        watchRuns.push_back(w.child);
    summary = bench::Summarise(direct, watchRuns, {});
}

}  // namespace bench
