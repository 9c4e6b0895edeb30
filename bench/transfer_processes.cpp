#include "transfer_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "pattern.h"
#include "proxyvariables.h"
#include "transfer_options.h"

extern char** environ;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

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

}  // namespace

Spawner::Spawner() : env_(DirectEnvironment()) {
    for (auto& line : env_)
        envp_.push_back(line.data());
    envp_.push_back(nullptr);
}

pid_t Spawner::Start(const std::vector<std::string>& args, int* out,
                     const std::string& outFile) const {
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
    } else if (!outFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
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

Child Spawner::Run(const std::vector<std::string>& args, bool capture) const {
    return Wait(args, capture, {});
}

Child Spawner::RunThroughFile(const std::vector<std::string>& args,
                              const std::string& outFile) const {
    Child child = Wait(args, false, outFile);
    if (std::FILE* file = std::fopen(outFile.c_str(), "r")) {
        char buffer[512];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            child.output.append(buffer, got);
        std::fclose(file);
    }
    std::remove(outFile.c_str());
    return child;
}

Child Spawner::Wait(const std::vector<std::string>& args, bool capture,
                    const std::string& outFile) const {
    Child child;
    int out = -1;
    const auto start = Clock::now();
    const pid_t pid = Start(args, capture ? &out : nullptr, outFile);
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

Server::Server(const Spawner& spawner, const std::string& program, const std::string& engine) {
    pid_ = spawner.Start({program, "--engine", engine}, &out_);
    const std::string line = ReadLine();
    if (!line.starts_with("port ")) {
        Stop();
        Fail("the " + engine + " server did not start");
    }
    port_ = std::stoi(line.substr(5));
}

Server::~Server() {
    Stop();
}

std::string Server::Url(const std::string& form, std::uint64_t size) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + form + "/" + std::to_string(size);
}

double Server::TakeCpu() {
    const std::string line = ReadLine();
    long long micros = 0;
    if (std::sscanf(line.c_str(), "served cpu_us=%lld", &micros) != 1)
        Fail("the server said: " + line);
    const double spent = static_cast<double>(micros - cpuUs_) / 1e6;
    cpuUs_ = micros;
    return spent;
}

std::string Server::ReadLine() {
    std::string line;
    char c;
    while (::read(out_, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

void Server::Stop() {
    if (out_ >= 0)
        ::close(out_);
    out_ = -1;
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string OwnDirectory() {
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        Fail("cannot find my own executable");
    const std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/'));
}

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

}  // namespace bench
