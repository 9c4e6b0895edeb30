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

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pattern.h"
#include "proxyvariables.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr std::uint64_t GiB = 1024 * MiB;

// ---- small helpers ----

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

std::uint64_t ParseSize(std::string_view text) {
    std::uint64_t unit = 1;
    if (!text.empty() && (text.back() == 'G' || text.back() == 'M' || text.back() == 'K')) {
        unit = text.back() == 'G' ? GiB : text.back() == 'M' ? MiB : 1024;
        text.remove_suffix(1);
    }
    const std::string digits(text);
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0')
        Fail("not a size: " + digits);
    return value * unit;
}

std::string SizeName(std::uint64_t bytes) {
    char text[32];
    if (bytes >= GiB && bytes % GiB == 0)
        std::snprintf(text, sizeof text, "%llu GiB", static_cast<unsigned long long>(bytes / GiB));
    else if (bytes >= MiB)
        std::snprintf(text, sizeof text, "%llu MiB", static_cast<unsigned long long>(bytes / MiB));
    else
        std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    return text;
}

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> items;
    std::size_t at = 0;
    while (at <= list.size()) {
        auto comma = list.find(',', at);
        if (comma == std::string::npos)
            comma = list.size();
        if (comma > at)
            items.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    return items;
}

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

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
}

// The caller's environment without proxy settings: curl and the worker both honour them,
// and the server is on the loopback.
std::vector<std::string> DirectEnvironment() {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        std::string line(*entry);
        const std::string_view name = std::string_view(line).substr(0, line.find('='));
        bool proxy = false;
        for (const ProxyVariable& variable : ProxyVariables)
            proxy = proxy || name == variable.LowerCase || name == variable.UpperCase;
        if (!proxy)
            env.push_back(std::move(line));
    }
    return env;
}

// ---- child processes ----

struct Child {
    double wall = 0;       // seconds from spawn to reaped
    double cpu = 0;        // user + system seconds of the child alone
    long maxRssKiB = 0;    // ru_maxrss of the child
    int status = -1;       // wait status
    std::string output;    // its standard output, when captured
    double serverCpu = 0;  // seconds the server spent on this transfer
};

class Spawner {
  public:
    Spawner() : env_(DirectEnvironment()) {
        for (auto& line : env_)
            envp_.push_back(line.data());
        envp_.push_back(nullptr);
    }

    // Starts args and returns its pid; its standard output goes to *out when out is given.
    pid_t Start(const std::vector<std::string>& args, int* out) const {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int pipe[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (out) {
            if (::pipe2(pipe, O_CLOEXEC) != 0)
                Fail("pipe");
            posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
        }
        pid_t pid = -1;
        const int error = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(),
                                         const_cast<char**>(envp_.data()));
        posix_spawn_file_actions_destroy(&actions);
        if (out) {
            ::close(pipe[1]);
            *out = pipe[0];
        }
        if (error != 0)
            Fail("cannot start " + args[0] + ": " + std::strerror(error));
        return pid;
    }

    Child Run(const std::vector<std::string>& args, bool capture) const {
        Child child;
        int out = -1;
        const auto start = Clock::now();
        const pid_t pid = Start(args, capture ? &out : nullptr);
        rusage usage{};
        // The child writes one short line, well inside the pipe's buffer, so reading after
        // the wait cannot hold it up.
        while (::wait4(pid, &child.status, 0, &usage) < 0) {
            if (errno != EINTR)
                Fail("wait4");
        }
        child.wall = std::chrono::duration<double>(Clock::now() - start).count();
        child.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
        child.maxRssKiB = usage.ru_maxrss;
        if (capture) {
            char buffer[512];
            ssize_t got;
            while ((got = ::read(out, buffer, sizeof buffer)) > 0)
                child.output.append(buffer, static_cast<std::size_t>(got));
            ::close(out);
        }
        return child;
    }

  private:
    std::vector<std::string> env_;
    std::vector<const char*> envp_;
};

class Server {
  public:
    Server(const Spawner& spawner, const std::string& program, const std::string& engine) {
        pid_ = spawner.Start({program, "--engine", engine}, &out_);
        const std::string line = ReadLine();
        if (!line.starts_with("port ")) {
            Stop();
            Fail("the " + engine + " server did not start");
        }
        port_ = std::stoi(line.substr(5));
    }
    ~Server() { Stop(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::string Url(const std::string& form, std::uint64_t size) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + form + "/" +
               std::to_string(size);
    }

    // The server's CPU seconds since the previous call, read from the line it prints once a
    // reply is out. Call once per finished transfer.
    double TakeCpu() {
        const std::string line = ReadLine();
        long long micros = 0;
        if (std::sscanf(line.c_str(), "served cpu_us=%lld", &micros) != 1)
            Fail("the server said: " + line);
        const double spent = static_cast<double>(micros - cpuUs_) / 1e6;
        cpuUs_ = micros;
        return spent;
    }

  private:
    std::string ReadLine() {
        std::string line;
        char c;
        while (::read(out_, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    void Stop() {
        if (out_ >= 0)
            ::close(out_);
        out_ = -1;
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
    long long cpuUs_ = 0;
};

// Compares a saved file with the served bytes. It runs in a forked child: a spawned
// child's ru_maxrss starts from this process's peak, which must stay small.
bool ContentMatches(const std::string& path, std::uint64_t size) {
    const pid_t pid = ::fork();
    if (pid < 0)
        Fail("fork");
    if (pid == 0) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            ::_exit(1);
        std::vector<char> expected(PatternPeriod);
        FillPattern(expected.data(), expected.size());
        for (std::uint64_t at = 0; at < size; at += PatternPeriod) {
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(PatternPeriod, size - at));
            void* view = ::mmap(nullptr, n, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(at));
            if (view == MAP_FAILED)
                ::_exit(1);
            const bool same = std::memcmp(view, expected.data(), n) == 0;
            ::munmap(view, n);
            if (!same)
                ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            Fail("waitpid");
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- the runs ----

struct OursRun {
    Child child;
    int updates = 0;
    int last = -1;
    double placingUs = 0;
    double downloadS = 0;
    long hwmKiB = 0;
};

struct Cell {  // all runs of one size and form
    std::uint64_t size = 0;
    std::string form;
    std::vector<OursRun> ours, cand;
    std::vector<Child> curl, limit;
};

struct Options {
    std::string dir;
    std::vector<std::uint64_t> sizes = {16 * MiB, 256 * MiB, GiB, 4 * GiB};
    std::vector<std::string> forms = {"length", "chunked"};
    int pairs = 0;  // 0: by size
    std::uint64_t chunkedMax = 4 * GiB;
    std::string engine = "send";
    int engineRuns = 3;  // 0: no engine comparison
    int replaceRuns = 3;
    std::string candidate;
    std::string log;
};

int PairsFor(std::uint64_t size, const Options& options) {
    if (options.pairs > 0)
        return options.pairs;
    // Small transfers are short and noisy: more pairs for the same few seconds.
    if (size <= 16 * MiB)
        return 15;
    if (size <= 256 * MiB)
        return 9;
    if (size <= GiB)
        return 7;
    return 5;
}

// Medians of one cell; ratios both of the medians and as the median of the per-pair ratios.
// The second is what the targets are judged on: each pair ran back to back, so the load
// the machine had at that moment cancels out of its ratio.
struct Summary {
    double oursWall, curlWall, wallRatio, pairWallRatio;
    double oursCpu, curlCpu, cpuRatio, pairCpuRatio;
    double oursRssMiB, oursHwmMiB, curlRssMiB;
    int maxUpdates;
    double placingUs, placingMaxUs;
    double downloadS;
    double limitWall, limitCpu;
    double serverCpu;  // while serving ours
};

Summary Summarise(const std::vector<OursRun>& ours, const std::vector<Child>& curl,
                  const std::vector<Child>& limit) {
    std::vector<double> ow, oc, cw, cc, pw, pc, rss, hwm, crss, placing, download, lw, lc, sc;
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
        rss.push_back(static_cast<double>(o.child.maxRssKiB) / 1024);
        hwm.push_back(static_cast<double>(o.hwmKiB) / 1024);
        crss.push_back(static_cast<double>(c.maxRssKiB) / 1024);
        placing.push_back(o.placingUs);
        download.push_back(o.downloadS);
        s.maxUpdates = std::max(s.maxUpdates, o.updates);
        sc.push_back(o.child.serverCpu);
    }
    for (const Child& l : limit) {
        lw.push_back(l.wall);
        lc.push_back(l.cpu);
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
    s.limitWall = Median(lw);
    s.limitCpu = Median(lc);
    s.serverCpu = Median(sc);
    return s;
}

class Bench {
  public:
    Bench(Options options, std::string binDir)
        : options_(std::move(options)), binDir_(std::move(binDir)) {
        if (!options_.log.empty()) {
            log_ = std::fopen(options_.log.c_str(), "w");
            if (!log_)
                Fail("cannot write " + options_.log);
            std::fprintf(
                log_,
                "size\tform\tclient\tpair\twall_s\tcpu_s\tmaxrss_kib\tupdates\tplacing_us\t"
                "server_cpu_s\n");
        }
    }
    ~Bench() {
        if (log_)
            std::fclose(log_);
    }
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
                    const std::string& form, std::uint64_t size, bool check, bool replace = false);
    Child RunCurl(Server& server, const std::string& form, std::uint64_t size, bool check);
    Child RunLimit(Server& server, const std::string& form, std::uint64_t size);
    void Log(const Cell& cell, const char* who, int pair, const Child& c, int updates = 0,
             double placingUs = 0);
    void CompareEngines();
    void MeasureStart(Server& server);
    void MeasurePlacing(Server& server, const std::vector<Cell>& cells);
    void PrintTable(const std::vector<Cell>& cells);
    void PrintCandidate(const std::vector<Cell>& cells);
    void PrintTargets(const std::vector<Cell>& cells);

    Options options_;
    std::string binDir_;
    Spawner spawner_;
    std::FILE* log_ = nullptr;
    double startOurs_ = 0, startCurl_ = 0;  // wall time of an empty transfer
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
                       const std::string& form, std::uint64_t size, bool check, bool replace) {
    const std::string path = File(who);
    Remove(path);
    if (replace) {
        // The video is fetched again: the worker's rename replaces the old file.
        std::FILE* old = std::fopen(path.c_str(), "wb");
        if (!old || std::fputs("old video", old) < 0 || std::fclose(old) != 0)
            Fail("cannot write " + path);
    }
    OursRun run;
    run.child = spawner_.Run({program, server.Url(form, size), path}, true);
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

void Bench::Log(const Cell& cell, const char* who, int pair, const Child& c, int updates,
                double placingUs) {
    if (!log_)
        return;
    std::fprintf(log_, "%llu\t%s\t%s\t%d\t%.6f\t%.6f\t%ld\t%d\t%.1f\t%.6f\n",
                 static_cast<unsigned long long>(cell.size), cell.form.c_str(), who, pair, c.wall,
                 c.cpu, c.maxRssKiB, updates, placingUs, c.serverCpu);
    std::fflush(log_);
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
            std::vector<double> wall, cpu, serverCpu;
            for (const Child& c : results[e]) {
                wall.push_back(c.wall);
                cpu.push_back(c.cpu);
                serverCpu.push_back(c.serverCpu);
            }
            const double w = Median(wall);
            std::printf("  %-8s %-7s %6.3f s %6.0f MB/s   curl CPU %.3f s   server CPU %.3f s%s\n",
                        engines[e].c_str(), form, w, static_cast<double>(size) / 1e6 / w,
                        Median(cpu), Median(serverCpu),
                        engines[e] == options_.engine ? "   <- used below" : "");
        }
    }
    std::printf("\n");
}

// The fixed cost of one client process: a transfer of an empty body.
void Bench::MeasureStart(Server& server) {
    constexpr int Pairs = 11;
    std::vector<OursRun> ours;
    std::vector<Child> curl;
    for (int i = 0; i < Pairs; ++i) {
        ours.push_back(RunOurs(binDir_ + "/bench_client", "ours", server, "length", 0, false));
        curl.push_back(RunCurl(server, "length", 0, false));
    }
    const Summary s = Summarise(ours, curl, {});
    startOurs_ = s.oursWall;
    startCurl_ = s.curlWall;
    std::printf(
        "Start-up (an empty body, medians of %d pairs): wall ours %.1f ms, curl %.1f ms; "
        "CPU ours %.1f ms, curl %.1f ms;\n  of our wall time, %.2f ms inside Download: the rest "
        "is process start and exit (Qt Core and its libraries load too)\n\n",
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
                Log(cell, "ours", i, cell.ours.back().child, cell.ours.back().updates,
                    cell.ours.back().placingUs);
                if (!options_.candidate.empty()) {
                    cell.cand.push_back(
                        RunOurs(options_.candidate, "cand", server, form, size, check));
                    Log(cell, "cand", i, cell.cand.back().child, cell.cand.back().updates,
                        cell.cand.back().placingUs);
                }
                cell.curl.push_back(RunCurl(server, form, size, check));
                Log(cell, "curl", i, cell.curl.back());
                cell.limit.push_back(RunLimit(server, form, size));
                Log(cell, "limit", i, cell.limit.back());
                std::printf(".");
                std::fflush(stdout);
            }
            std::printf("\n");
            cells.push_back(std::move(cell));
        }
    }
    std::printf("\n");
    PrintTable(cells);
    if (options_.replaceRuns > 0)
        MeasurePlacing(server, cells);
    if (!options_.candidate.empty())
        PrintCandidate(cells);
    PrintTargets(cells);
    return 0;
}

void Bench::PrintTable(const std::vector<Cell>& cells) {
    std::printf(
        "Medians per size and form. ratio = ours/curl: median of the per-pair ratios, and in "
        "brackets the ratio of the medians.\nCPU = user+sys of the client process (wait4); "
        "RSS = largest ru_maxrss of the client over the runs; gauge = most\nProgressChanged "
        "emissions in one transfer; limit = curl -o /dev/null from the same server.\n\n");
    std::printf("%-8s %-7s %5s | %8s %8s %5s %6s | %7s %7s %5s %6s | %6s %6s | %5s | %8s %5s\n",
                "size", "form", "pairs", "wall us", "curl", "ratio", "[med]", "CPU us", "curl",
                "ratio", "[med]", "RSS us", "curl", "gauge", "limit", "GB/s");
    for (const Cell& cell : cells) {
        const Summary s = Summarise(cell.ours, cell.curl, cell.limit);
        std::printf(
            "%-8s %-7s %5zu | %7.3fs %7.3fs %5.2f [%4.2f] | %6.3fs %6.3fs %5.2f [%4.2f] | "
            "%4.1fMi %4.1fMi | %5d | %7.3fs %5.2f\n",
            SizeName(cell.size).c_str(), cell.form.c_str(), cell.ours.size(), s.oursWall,
            s.curlWall, s.pairWallRatio, s.wallRatio, s.oursCpu, s.curlCpu, s.pairCpuRatio,
            s.cpuRatio, s.oursRssMiB, s.curlRssMiB, s.maxUpdates, s.limitWall,
            static_cast<double>(cell.size) / 1e9 / s.limitWall);
    }
    std::printf(
        "\nMore of the same runs: throughput (MB/s of the median wall) ours / curl / limit; "
        "curl's CPU in the limit runs;\nthe server's CPU while serving ours, also as a share of "
        "our wall time; our time inside Download; our own VmHWM;\nthe wall ratio with each "
        "client's empty-transfer time taken off (what is left of the process start)\n");
    for (const Cell& cell : cells) {
        const Summary s = Summarise(cell.ours, cell.curl, cell.limit);
        const double mb = static_cast<double>(cell.size) / 1e6;
        std::printf(
            "  %-8s %-7s %5.0f / %5.0f / %5.0f  limit CPU %6.3fs  server %6.3fs = %3.0f%%  "
            "Download %6.3fs  VmHWM %4.1f MiB  net %4.2f\n",
            SizeName(cell.size).c_str(), cell.form.c_str(), mb / s.oursWall, mb / s.curlWall,
            mb / s.limitWall, s.limitCpu, s.serverCpu, 100 * s.serverCpu / s.oursWall, s.downloadS,
            s.oursHwmMiB, (s.oursWall - startOurs_) / (s.curlWall - startCurl_));
    }
    rusage self{};
    ::getrusage(RUSAGE_SELF, &self);
    std::printf(
        "  (this driver's own peak RSS, a floor under every child's ru_maxrss: %.1f MiB)\n\n",
        static_cast<double>(self.ru_maxrss) / 1024);
}

void Bench::PrintCandidate(const std::vector<Cell>& cells) {
    std::printf(
        "Candidate %s, in the same rotation (cand/curl and cand/ours: medians of the "
        "per-run ratios)\n",
        options_.candidate.c_str());
    std::printf("  %-8s %-7s | %8s %8s %8s %9s | %7s %7s %8s %9s | %6s\n", "size", "form",
                "wall cand", "ours", "cand/crl", "cand/ours", "CPU cand", "ours", "cand/crl",
                "cand/ours", "RSS");
    for (const Cell& cell : cells) {
        const Summary c = Summarise(cell.cand, cell.curl, cell.limit);
        std::vector<double> wallVsOurs, cpuVsOurs;
        for (std::size_t i = 0; i < cell.cand.size(); ++i) {
            wallVsOurs.push_back(cell.cand[i].child.wall / cell.ours[i].child.wall);
            cpuVsOurs.push_back(cell.cand[i].child.cpu / cell.ours[i].child.cpu);
        }
        const Summary o = Summarise(cell.ours, cell.curl, cell.limit);
        std::printf(
            "  %-8s %-7s | %7.3fs %7.3fs %8.2f %9.2f | %6.3fs %6.3fs %8.2f %9.2f | %4.1fMi\n",
            SizeName(cell.size).c_str(), cell.form.c_str(), c.oursWall, o.oursWall, c.pairWallRatio,
            Median(wallVsOurs), c.oursCpu, o.oursCpu, c.pairCpuRatio, Median(cpuVsOurs),
            c.oursRssMiB);
    }
    std::printf("\n");
}

void Bench::PrintTargets(const std::vector<Cell>& cells) {
    double worstWall = 0, worstCpu = 0;
    std::string worstWallAt, worstCpuAt;
    int maxUpdates = 0;
    std::map<std::string, std::pair<double, double>> rssByForm;  // form: at 16 MiB, at 1 GiB
    for (const Cell& cell : cells) {
        const Summary s = Summarise(cell.ours, cell.curl, cell.limit);
        const std::string at = SizeName(cell.size) + " " + cell.form;
        if (s.pairWallRatio > worstWall) {
            worstWall = s.pairWallRatio;
            worstWallAt = at;
        }
        if ((cell.size == 256 * MiB || cell.size == GiB) && s.pairCpuRatio > worstCpu) {
            worstCpu = s.pairCpuRatio;
            worstCpuAt = at;
        }
        maxUpdates = std::max(maxUpdates, s.maxUpdates);
        if (cell.size == 16 * MiB)
            rssByForm[cell.form].first = s.oursRssMiB;
        if (cell.size == GiB)
            rssByForm[cell.form].second = s.oursRssMiB;
    }
    auto verdict = [](bool held) { return held ? "held  " : "MISSED"; };
    std::printf("Targets (medians of the per-pair ratios, this run)\n");
    if (!worstWallAt.empty())
        std::printf("  %s wall ours/curl <= 1.00 at every size: worst %.2f (%s)\n",
                    verdict(worstWall <= 1.0), worstWall, worstWallAt.c_str());
    if (!worstCpuAt.empty())
        std::printf("  %s CPU ours/curl <= 0.90 at 256 MiB and 1 GiB: worst %.2f (%s)\n",
                    verdict(worstCpu <= 0.90), worstCpu, worstCpuAt.c_str());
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

std::string OwnDirectory() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        Fail("cannot find my own executable");
    return self.parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options options;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc)
                    Fail(arg + " needs a value");
                return argv[++i];
            };
            if (arg == "--dir") {
                options.dir = value();
            } else if (arg == "--sizes") {
                options.sizes.clear();
                for (const auto& s : Split(value()))
                    options.sizes.push_back(ParseSize(s));
            } else if (arg == "--forms") {
                options.forms = Split(value());
                for (const auto& f : options.forms) {
                    if (f != "length" && f != "chunked")
                        Fail("unknown form " + f);
                }
            } else if (arg == "--pairs") {
                options.pairs = std::stoi(value());
            } else if (arg == "--chunked-max") {
                options.chunkedMax = ParseSize(value());
            } else if (arg == "--engine") {
                options.engine = value();
            } else if (arg == "--engine-runs") {
                options.engineRuns = std::stoi(value());
            } else if (arg == "--replace-runs") {
                options.replaceRuns = std::stoi(value());
            } else if (arg == "--candidate") {
                options.candidate = fs::absolute(value()).string();
            } else if (arg == "--log") {
                options.log = value();
            } else {
                Fail("unknown option " + arg);
            }
        }
        if (options.dir.empty())
            Fail("--dir is required");
        Bench bench(std::move(options), OwnDirectory());
        return bench.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_transfer: %s\n", e.what());
        return 1;
    }
}
