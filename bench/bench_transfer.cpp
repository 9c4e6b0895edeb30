// The transfer benchmark's driver. It starts the loopback server, then for every size and
// form alternates our client (bench_client: the worker's real download path) with
// `curl -s -o FILE`, each in a process of its own, and takes wall time from the clock and
// CPU time and peak RSS from wait4. A `curl -o /dev/null` of the same address follows each
// pair: the most any client could get out of this server and loopback.
//
//   bench_transfer --dir DIR [--sizes 16M,256M,1G,4G] [--forms length,chunked]
//                  [--pairs N] [--chunked-max SIZE] [--engine send|sendfile|httplib]
//                  [--engine-runs N] [--replace-runs N] [--candidate PROGRAM] [--log FILE]
//
// Files go to DIR and are deleted after every run. --candidate puts a second build of
// bench_client (say, one made from a changed tree) into the rotation, so that a change can
// be measured against the current code in the same run. Exit status 1 when a transfer
// failed or a saved file was wrong; missed targets are reported, not fatal.

#include <sys/statvfs.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "transfer_options.h"
#include "transfer_processes.h"
#include "transfer_report.h"
#include "transfer_stats.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;

class Bench {
  public:
    Bench(Options options, std::string binDir)
        : options_(std::move(options)), binDir_(std::move(binDir)), log_(options_.log) {}
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    int Run();

  private:
    std::string File(const std::string& who) const { return options_.dir + "/" + who + ".flv"; }
    static void Remove(const std::string& path) {
        std::error_code ignored;
        fs::remove(path, ignored);
        fs::remove(path + ".down", ignored);
    }
    static void CheckSaved(const std::string& who, const std::string& path, std::uint64_t size,
                           bool content);
    OursRun RunOurs(const std::string& program, const std::string& who, Server& server,
                    const std::string& form, std::uint64_t size, bool check, bool replace = false,
                    const std::string& referer = {});
    Child RunCurl(Server& server, const std::string& form, std::uint64_t size, bool check);
    Child RunLimit(Server& server, const std::string& form, std::uint64_t size);
    void CompareEngines();
    void MeasureStart(Server& server);
    void MeasurePlacing(Server& server, const std::vector<Cell>& cells);
    std::vector<LinkCell> MeasureDirectLinks(Server& server, const std::vector<Cell>& cells);

    Options options_;
    std::string binDir_;
    Spawner spawner_;
    RunLog log_;
    StartCost start_;
};

void Bench::CheckSaved(const std::string& who, const std::string& path, std::uint64_t size,
                       bool content) {
    std::error_code error;
    const auto saved = fs::file_size(path, error);
    if (error)
        Fail(who + " left no file at " + path);
    if (saved != size)
        Fail(who + " saved " + std::to_string(saved) + " bytes, expected " + std::to_string(size));
    if (fs::exists(path + ".down"))
        Fail(who + " left its .down file behind");
    if (content && !ContentMatches(path, size))
        Fail(who + " saved bytes that differ from the served ones");
}

OursRun Bench::RunOurs(const std::string& program, const std::string& who, Server& server,
                       const std::string& form, std::uint64_t size, bool check, bool replace,
                       const std::string& referer) {
    const std::string path = File(who);
    Remove(path);
    if (replace) {
        // The video is fetched again: the worker's rename replaces the old file.
        std::FILE* old = std::fopen(path.c_str(), "wb");
        if (!old || std::fputs("old video", old) < 0 || std::fclose(old) != 0)
            Fail("cannot write " + path);
    }
    OursRun run;
    std::vector<std::string> args = {program, server.Url(form, size), path};
    if (!referer.empty())
        args.push_back(referer);
    run.child = spawner_.Run(args, true);
    if (!WIFEXITED(run.child.status) || WEXITSTATUS(run.child.status) != 0)
        Fail(who + " failed on " + server.Url(form, size));
    run.child.serverCpu = server.TakeCpu();
    long long placingNs = -1, downloadNs = -1;
    if (std::sscanf(run.child.output.c_str(),
                    "ok updates=%d last=%d placing_ns=%lld download_ns=%lld hwm_kib=%ld",
                    &run.updates, &run.last, &placingNs, &downloadNs, &run.hwmKiB) != 5)
        Fail(who + " said: " + run.child.output);
    run.placingUs = static_cast<double>(placingNs) / 1e3;
    run.downloadS = static_cast<double>(downloadNs) / 1e9;
    CheckSaved(who, path, size, check);
    Remove(path);
    return run;
}

Child Bench::RunCurl(Server& server, const std::string& form, std::uint64_t size, bool check) {
    const std::string path = File("curl");
    Remove(path);
    // -q first: no ~/.curlrc may add options to the reference.
    Child child = spawner_.Run({"curl", "-q", "-s", "-o", path, server.Url(form, size)}, false);
    if (!WIFEXITED(child.status) || WEXITSTATUS(child.status) != 0)
        Fail("curl failed on " + server.Url(form, size));
    child.serverCpu = server.TakeCpu();
    CheckSaved("curl", path, size, check);
    Remove(path);
    return child;
}

Child Bench::RunLimit(Server& server, const std::string& form, std::uint64_t size) {
    const std::string url = server.Url(form, size);
    Child child = spawner_.Run({"curl", "-q", "-s", "-o", "/dev/null", url}, false);
    if (!WIFEXITED(child.status) || WEXITSTATUS(child.status) != 0)
        Fail("curl failed on " + url);
    child.serverCpu = server.TakeCpu();
    return child;
}

// How fast each server engine can be read at all and what it costs the server, so that
// the choice of engine is shown in every run rather than asserted once.
void Bench::CompareEngines() {
    const int runs = options_.engineRuns;
    const std::uint64_t size = GiB;
    std::printf("Server engines: curl -o /dev/null of %s, medians of %d, engines taking turns\n",
                SizeName(size).c_str(), runs);
    const std::vector<std::string> engines = {"send", "sendfile", "httplib"};
    std::vector<std::unique_ptr<Server>> servers;
    for (const auto& engine : engines) {
        servers.push_back(std::make_unique<Server>(spawner_, binDir_ + "/bench_server", engine));
        RunLimit(*servers.back(), "length", 16 * MiB);  // its start-up is not a transfer
    }
    for (const char* form : {"length", "chunked"}) {
        std::vector<std::vector<Child>> results(engines.size());
        for (int i = 0; i < runs; ++i) {
            for (std::size_t e = 0; e < engines.size(); ++e)
                results[e].push_back(RunLimit(*servers[e], form, size));
        }
        for (std::size_t e = 0; e < engines.size(); ++e) {
            const ChildMedians m = MediansOf(results[e]);
            std::printf("  %-8s %-7s %6.3f s %6.0f MB/s   curl CPU %.3f s   server CPU %.3f s%s\n",
                        engines[e].c_str(), form, m.wall, static_cast<double>(size) / 1e6 / m.wall,
                        m.cpu, m.serverCpu,
                        engines[e] == options_.engine ? "   <- used below" : "");
        }
    }
    std::printf("\n");
}

// The fixed cost of one client process: a transfer of a one-byte body (an empty one is a failed
// transfer, which never replaces a video).
void Bench::MeasureStart(Server& server) {
    constexpr int Pairs = 11;
    std::vector<OursRun> ours;
    std::vector<Child> curl;
    for (int i = 0; i < Pairs; ++i) {
        ours.push_back(RunOurs(binDir_ + "/bench_client", "ours", server, "length", 1, false));
        curl.push_back(RunCurl(server, "length", 1, false));
    }
    const Summary s = Summarise(ours, curl, {});
    start_ = {s.oursWall, s.curlWall};
    std::printf(
        "Start-up (a one-byte body, medians of %d pairs): wall ours %.1f ms, curl %.1f ms; "
        "CPU ours %.1f ms, curl %.1f ms;\n  of our wall time, %.2f ms inside Download: the rest "
        "is process start and exit (libcurl and its libraries load too)\n\n",
        Pairs, 1e3 * s.oursWall, 1e3 * s.curlWall, 1e3 * s.oursCpu, 1e3 * s.curlCpu,
        1e3 * s.downloadS);
}

// The rename onto a free name is measured in every run above. Fetching a video again
// renames onto the old file instead; that is timed here for each size.
void Bench::MeasurePlacing(Server& server, const std::vector<Cell>& cells) {
    std::printf(
        "Placing the file: the worker's rename, onto a free name (all runs above) and "
        "over an existing file\n(%d more per size, with length)\n",
        options_.replaceRuns);
    std::printf("  %-8s %14s %14s   %16s %16s\n", "size", "free: median", "max", "existing: median",
                "max");
    std::map<std::uint64_t, std::vector<double>> freeName;
    for (const Cell& cell : cells) {
        for (const OursRun& o : cell.ours)
            freeName[cell.size].push_back(o.placingUs);
    }
    for (const auto& [size, placing] : freeName) {
        std::vector<double> existing;
        for (int i = 0; i < options_.replaceRuns; ++i) {
            existing.push_back(
                RunOurs(binDir_ + "/bench_client", "ours", server, "length", size, false, true)
                    .placingUs);
        }
        std::printf("  %-8s %11.1f us %11.1f us   %13.1f us %13.1f us\n", SizeName(size).c_str(),
                    Median(placing), Max(placing), Median(existing), Max(existing));
    }
    std::printf("\n");
}

// A direct link is fetched by the same worker as a watch page's video; only the way in
// differs (no redirect, a Referer, a reply that names its file). The two take turns at every
// size the transfers above were measured at, so that a cost of the direct link's own shows as
// a ratio rather than hiding in the noise between separate runs.
std::vector<LinkCell> Bench::MeasureDirectLinks(Server& server, const std::vector<Cell>& cells) {
    const std::string ours = binDir_ + "/bench_client";
    const std::string referer = "http://127.0.0.1/a-page-with-a-video.html";
    std::vector<LinkCell> links;
    for (const Cell& cell : cells) {
        if (!links.empty() && links.back().size == cell.size)
            continue;  // one set of turns per size, whatever the forms above
        LinkCell link;
        link.size = cell.size;
        const int pairs = PairsFor(cell.size, options_);
        std::printf("direct link %-8s %2d pairs ", SizeName(cell.size).c_str(), pairs);
        std::fflush(stdout);
        for (int i = 0; i < pairs; ++i) {
            const bool check = i == 0;
            link.watch.push_back(RunOurs(ours, "watch", server, "get_video", cell.size, check));
            link.direct.push_back(
                RunOurs(ours, "direct", server, "direct", cell.size, check, false, referer));
            std::printf(".");
            std::fflush(stdout);
        }
        std::printf("\n");
        link.Summarise();
        links.push_back(std::move(link));
    }
    std::printf("\n");
    return links;
}

int Bench::Run() {
    if (options_.engineRuns > 0)
        CompareEngines();

    Server server(spawner_, binDir_ + "/bench_server", options_.engine);
    const std::string ours = binDir_ + "/bench_client";

    // One untimed pair first: the binaries, their libraries and the loopback path are as
    // warm for the first timed run as for every later one.
    RunOurs(ours, "ours", server, "length", 16 * MiB, true);
    RunCurl(server, "length", 16 * MiB, true);
    if (!options_.candidate.empty())
        RunOurs(options_.candidate, "cand", server, "length", 16 * MiB, true);

    MeasureStart(server);

    std::vector<Cell> cells;
    for (const std::uint64_t size : options_.sizes) {
        struct statvfs space {};
        if (::statvfs(options_.dir.c_str(), &space) != 0)
            Fail("statvfs " + options_.dir);
        const std::uint64_t free = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
        // Room for one file plus a margin for everyone else building on this disk.
        if (free < size + 2 * GiB) {
            std::printf("skipping %s: only %s free in %s\n", SizeName(size).c_str(),
                        SizeName(free).c_str(), options_.dir.c_str());
            continue;
        }
        for (const std::string& form : options_.forms) {
            if (form == "chunked" && size > options_.chunkedMax)
                continue;
            Cell cell;
            cell.size = size;
            cell.form = form;
            const int pairs = PairsFor(size, options_);
            std::printf("%-8s %-7s %2d pairs ", SizeName(size).c_str(), form.c_str(), pairs);
            std::fflush(stdout);
            for (int i = 0; i < pairs; ++i) {
                // The first pair also has its bytes compared with the served ones.
                const bool check = i == 0;
                cell.ours.push_back(RunOurs(ours, "ours", server, form, size, check));
                log_.Add(cell, "ours", i, cell.ours.back());
                if (!options_.candidate.empty()) {
                    cell.cand.push_back(
                        RunOurs(options_.candidate, "cand", server, form, size, check));
                    log_.Add(cell, "cand", i, cell.cand.back());
                }
                cell.curl.push_back(RunCurl(server, form, size, check));
                log_.Add(cell, "curl", i, cell.curl.back());
                cell.limit.push_back(RunLimit(server, form, size));
                log_.Add(cell, "limit", i, cell.limit.back());
                std::printf(".");
                std::fflush(stdout);
            }
            std::printf("\n");
            cell.Summarise();
            cells.push_back(std::move(cell));
        }
    }
    std::printf("\n");
    PrintTable(cells, start_);
    if (options_.replaceRuns > 0)
        MeasurePlacing(server, cells);
    if (!options_.candidate.empty())
        PrintCandidate(cells, options_.candidate);
    const std::vector<LinkCell> links = MeasureDirectLinks(server, cells);
    PrintDirectLinks(links);
    PrintTargets(cells);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Bench bench(ParseOptions(argc, argv), OwnDirectory());
        return bench.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_transfer: %s\n", e.what());
        return 1;
    }
}
