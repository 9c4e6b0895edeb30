#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What bench_transfer is asked to do: its command line, and the sizes it speaks of.

namespace bench {

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr std::uint64_t GiB = 1024 * MiB;

// Ends the run: main reports the message and exits with status 1.
[[noreturn]] void Fail(const std::string& what);

std::uint64_t ParseSize(std::string_view text);  // "4096", "16M", "4G"
std::string SizeName(std::uint64_t bytes);       // "16 MiB", "4 GiB"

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

// The command line, as the comment at the top of bench_transfer.cpp describes it.
Options ParseOptions(int argc, char** argv);

// How many pairs of runs a size gets.
int PairsFor(std::uint64_t size, const Options& options);

}  // namespace bench
