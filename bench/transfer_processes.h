#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// The processes of a benchmark run: the loopback server, and each client run as a child of its
// own so that its CPU time and peak memory come from wait4 alone.

namespace bench {

struct Child {
    double wall = 0;       // seconds from spawn to reaped
    double cpu = 0;        // user + system seconds of the child alone
    long maxRssKiB = 0;    // ru_maxrss of the child
    int status = -1;       // wait status
    std::string output;    // its standard output, when captured
    double serverCpu = 0;  // seconds the server spent on this transfer
};

// Starts programs with the caller's environment minus every proxy variable: curl and the
// worker both honour them, and the server is on the loopback.
class Spawner {
  public:
    Spawner();

    // Starts args and returns its pid; its standard output goes to *out when out is given,
    // else to the file outFile names, when it names one.
    pid_t Start(const std::vector<std::string>& args, int* out,
                const std::string& outFile = {}) const;
    // Runs args to its end; with capture, keeps its standard output.
    Child Run(const std::vector<std::string>& args, bool capture) const;
    // The same, its standard output taken through a file: a program under Wine hands its
    // handles on to Wine's services, which would hold a pipe open past the program's end.
    Child RunThroughFile(const std::vector<std::string>& args, const std::string& outFile) const;

  private:
    Child Wait(const std::vector<std::string>& args, bool capture,
               const std::string& outFile) const;

    std::vector<std::string> env_;
    std::vector<const char*> envp_;
};

// bench_server with one engine, on a port the kernel chose; stopped with the object.
class Server {
  public:
    Server(const Spawner& spawner, const std::string& program, const std::string& engine);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::string Url(const std::string& form, std::uint64_t size) const;

    // The server's CPU seconds since the previous call, read from the line it prints once a
    // reply is out. Call once per finished transfer.
    double TakeCpu();

  private:
    std::string ReadLine();
    void Stop();

    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
    long long cpuUs_ = 0;
};

// The folder of the running executable, where the benchmark's other programs are.
std::string OwnDirectory();

// Whether a saved file holds the served bytes. It runs in a forked child: a spawned child's
// ru_maxrss starts from this process's peak, which must stay small.
bool ContentMatches(const std::string& path, std::uint64_t size);

}  // namespace bench
