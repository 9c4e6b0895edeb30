// The Windows part of the transfer benchmark. Under Wine's 64-bit loader it alternates our
// worker's download (bench_winclient: TGetPage::Download over the WinHTTP client) with the
// plain synchronous WinHTTP loop (bench_winplain: 1 MiB reads, each written to the file), on
// the same loopback server as the Linux part; the Linux client (bench_client) and
// `curl -s -o FILE` take their turns too, for reference.
//
//   bench_windows --dir DIR --wine LOADER --windows-bin DIR [--sizes 64M,256M] [--runs 7]
//                 [--wineserver PID] [--candidate EXE] [--log FILE]
//
// Wall time from spawn to reaping, CPU time and peak RSS from wait4. A Windows program's
// system calls go partly through the wineserver, a process of its own that every Wine process
// shares: given its pid, its CPU time during each run is added up as well ("+ws"). The Windows
// clients report their own working set before the transfer and their peak after it, so the
// growth during the transfer is known apart from Wine's own start. --candidate times another
// build of bench_winclient in the same rotation (before and after a change). Exit status 1 when
// a transfer failed or a saved file was wrong; missed targets are reported, not fatal.

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "transfer_options.h"
#include "transfer_processes.h"
#include "transfer_stats.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;

struct WindowsOptions {
    std::string dir, wine, windowsBin, candidate, log;
    std::vector<std::uint64_t> sizes = {64 * MiB, 256 * MiB};
    int runs = 7;
    pid_t wineserver = 0;
};

WindowsOptions Parse(int argc, char** argv) {
    WindowsOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--dir") {
            options.dir = value();
        } else if (arg == "--wine") {
            options.wine = value();
        } else if (arg == "--windows-bin") {
            options.windowsBin = value();
        } else if (arg == "--candidate") {
            options.candidate = value();
        } else if (arg == "--log") {
            options.log = value();
        } else if (arg == "--runs") {
            options.runs = std::stoi(value());
        } else if (arg == "--wineserver") {
            options.wineserver = static_cast<pid_t>(std::stol(value()));
        } else if (arg == "--sizes") {
            options.sizes.clear();
            std::stringstream list(value());
            for (std::string s; std::getline(list, s, ',');)
                options.sizes.push_back(ParseSize(s));
        } else {
            Fail("unknown option " + arg);
        }
    }
    if (options.dir.empty() || options.wine.empty() || options.windowsBin.empty())
        Fail("--dir, --wine and --windows-bin are required");
    if (options.runs < 1)
        Fail("--runs must be at least 1");
    return options;
}

// One run of one client.
struct Run {
    Child child;
    double wineserverCpu = 0;  // the wineserver's CPU seconds during the run
    double transferS = NAN;    // the client's own time for the transfer, where it says
    double growthMiB = NAN;    // peak working set over the working set before the transfer
    int updates = -1;
    double Cpu() const { return child.cpu + wineserverCpu; }
};

// What a client is: its name in the table and how it is started.
struct Client {
    std::string name;
    std::vector<std::string> command;  // before URL and FILE
    bool windows = false;
    bool fileFirst = false;  // FILE before URL, as curl's -o wants it
};

class WindowsBench {
  public:
    explicit WindowsBench(WindowsOptions options) : options_(std::move(options)) {}
    int Execute();

  private:
    double WineserverCpu() const;
    Run Once(Server& server, const Client& client, std::uint64_t size, bool check);

    WindowsOptions options_;
    Spawner spawner_;
};

double WindowsBench::WineserverCpu() const {
    if (options_.wineserver <= 0)
        return 0;
    std::ifstream stat("/proc/" + std::to_string(options_.wineserver) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the name in brackets: state is the 3rd, utime the 14th, stime the 15th.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        Fail("the wineserver (pid " + std::to_string(options_.wineserver) + ") is gone");
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14)
            utime = std::stoull(field);
        if (n == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::string WindowsPath(const std::string& path) {
    std::string windows = "Z:" + path;
    for (char& c : windows)
        c = c == '/' ? '\\' : c;
    return windows;
}

Run WindowsBench::Once(Server& server, const Client& client, std::uint64_t size, bool check) {
    const std::string path = options_.dir + "/" + client.name + ".flv";
    std::error_code ignored;
    fs::remove(path, ignored);
    std::vector<std::string> args = client.command;
    const std::string file = client.windows ? WindowsPath(path) : path;
    args.insert(args.end(), {server.Url("length", size), file});
    if (client.fileFirst)
        std::swap(args[args.size() - 2], args.back());
    Run run;
    const double wineserverBefore = WineserverCpu();
    run.child = client.windows ? spawner_.RunThroughFile(args, options_.dir + "/output.txt")
                               : spawner_.Run(args, true);
    run.wineserverCpu = WineserverCpu() - wineserverBefore;
    if (!WIFEXITED(run.child.status) || WEXITSTATUS(run.child.status) != 0)
        Fail(client.name + " failed on " + server.Url("length", size) + ": " + run.child.output);
    run.child.serverCpu = server.TakeCpu();
    const std::string& out = run.child.output;
    auto number = [&out](const char* key) -> double {
        const auto at = out.find(std::string(" ") + key + "=");
        return at == std::string::npos ? NAN : std::atof(out.c_str() + at + std::strlen(key) + 2);
    };
    if (client.windows) {
        run.transferS = number("transfer_ns") / 1e9;
        run.growthMiB = (number("peak_kib") - number("start_kib")) / 1024;
        run.updates = static_cast<int>(number("updates"));
    } else if (client.name == "linux") {
        run.transferS = number("download_ns") / 1e9;
    }
    const auto saved = fs::file_size(path, ignored);
    if (saved != size)
        Fail(client.name + " saved " + std::to_string(saved) + " bytes of " + std::to_string(size));
    if (check && !ContentMatches(path, size))
        Fail(client.name + " saved bytes that differ from the served ones");
    fs::remove(path, ignored);
    fs::remove(path + ".down", ignored);
    return run;
}

double PerRunRatio(const std::vector<Run>& a, const std::vector<Run>& b, bool cpu) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        ratios.push_back(cpu ? a[i].Cpu() / b[i].Cpu() : a[i].child.wall / b[i].child.wall);
    return Median(ratios);
}

int WindowsBench::Execute() {
    const std::string bin = OwnDirectory();
    Server server(spawner_, bin + "/bench_server", "send");
    std::vector<Client> clients = {
        {"ours", {options_.wine, options_.windowsBin + "/bench_winclient.exe"}, true},
        {"plain", {options_.wine, options_.windowsBin + "/bench_winplain.exe"}, true},
        {"linux", {bin + "/bench_client"}, false},
        {"curl", {"curl", "-q", "-s", "-o"}, false, true},
    };
    if (!options_.candidate.empty())
        clients.insert(clients.begin() + 1,
                       {"candidate", {options_.wine, options_.candidate}, true});

    std::FILE* log = options_.log.empty() ? nullptr : std::fopen(options_.log.c_str(), "w");
    if (log)
        std::fprintf(log,
                     "size\tclient\trun\twall_s\tcpu_s\twineserver_cpu_s\tmaxrss_kib\t"
                     "transfer_s\tgrowth_mib\n");

    // One untimed round: Wine's own files, the programs and the loopback path are as warm for
    // the first timed run as for every later one.
    for (const Client& client : clients)
        Once(server, client, 16 * MiB, true);

    std::map<std::uint64_t, std::map<std::string, std::vector<Run>>> runs;
    for (const std::uint64_t size : options_.sizes) {
        std::printf("%-8s %2d rounds ", SizeName(size).c_str(), options_.runs);
        std::fflush(stdout);
        for (int i = 0; i < options_.runs; ++i) {
            for (const Client& client : clients) {
                const Run run = Once(server, client, size, i == 0);
                runs[size][client.name].push_back(run);
                if (log)
                    std::fprintf(log, "%llu\t%s\t%d\t%.4f\t%.4f\t%.4f\t%ld\t%.4f\t%.2f\n",
                                 static_cast<unsigned long long>(size), client.name.c_str(), i,
                                 run.child.wall, run.child.cpu, run.wineserverCpu,
                                 run.child.maxRssKiB, run.transferS, run.growthMiB);
            }
            std::printf(".");
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    if (log)
        std::fclose(log);

    std::printf(
        "\nMedians of %d rounds. CPU = the client's user+system time; +ws = with the wineserver's "
        "during the run.\nGrowth = peak working set over the working set before the transfer "
        "(Windows clients' own figures).\nRatios against the plain loop: median of the "
        "per-round ratios (CPU with the wineserver's).\n\n",
        options_.runs);
    std::printf(
        "| size | client | wall | in transfer | CPU | CPU +ws | peak RSS | growth | "
        "wall / plain | CPU / plain |\n|---|---|---|---|---|---|---|---|---|---|\n");
    bool held = true;
    std::vector<std::string> verdicts;
    for (const auto& [size, bySize] : runs) {
        const std::vector<Run>& plain = bySize.at("plain");
        for (const Client& client : clients) {
            const std::vector<Run>& r = bySize.at(client.name);
            std::vector<double> wall, transfer, cpu, cpuWs, rss, growth;
            for (const Run& run : r) {
                wall.push_back(run.child.wall);
                transfer.push_back(run.transferS);
                cpu.push_back(run.child.cpu);
                cpuWs.push_back(run.Cpu());
                rss.push_back(static_cast<double>(run.child.maxRssKiB) / 1024);
                growth.push_back(run.growthMiB);
            }
            auto optional = [](double v, const char* unit) {
                char text[32];
                if (std::isnan(v))
                    return std::string("-");
                std::snprintf(text, sizeof text, "%.3f%s", v, unit);
                return std::string(text);
            };
            const bool windows = client.windows;
            std::printf("| %s | %s | %.3f s | %s | %.3f s | %s | %.1f MiB | %s | %s | %s |\n",
                        SizeName(size).c_str(), client.name.c_str(), Median(wall),
                        optional(Median(transfer), " s").c_str(), Median(cpu),
                        windows ? optional(Median(cpuWs), " s").c_str() : "-", Median(rss),
                        windows ? optional(Max(growth), " MiB").c_str() : "-",
                        optional(PerRunRatio(r, plain, false), "").c_str(),
                        windows ? optional(PerRunRatio(r, plain, true), "").c_str() : "-");
            if (client.name == "ours") {
                if (size == 256 * MiB) {
                    const double w = PerRunRatio(r, plain, false), c = PerRunRatio(r, plain, true);
                    verdicts.push_back("wall ours/plain <= 1.3 at 256 MiB: " + optional(w, "") +
                                       (w <= 1.3 ? " held" : " MISSED"));
                    verdicts.push_back("CPU ours/plain <= 1.3 at 256 MiB: " + optional(c, "") +
                                       (c <= 1.3 ? " held" : " MISSED"));
                    held = held && w <= 1.3 && c <= 1.3;
                }
                const double g = Max(growth);
                verdicts.push_back("memory growth during the transfer <= 16 MiB at " +
                                   SizeName(size) + ": " + optional(g, " MiB (largest)") +
                                   (g <= 16 ? " held" : " MISSED"));
                held = held && g <= 16;
            }
        }
    }
    std::printf("\nTargets:\n");
    for (const std::string& v : verdicts)
        std::printf("  %s\n", v.c_str());
    std::printf("%s\n", held ? "All held." : "Some target was missed.");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        WindowsBench bench(Parse(argc, argv));
        return bench.Execute();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_windows: %s\n", e.what());
        return 1;
    }
}
