// The page work of a download attempt, timed: the saved watch page "youtube.0" read as
// lines and joined (ReadJoinedPageFile), then scanned for the player arguments
// (ScanWatchPage). Pages of 1 to 16 MiB; the report gives MB/s, the O(N) fit and, at the
// end, the cost per byte at every size and at 16 MiB against 1 MiB.
//
//   bench_pagescan [--page-dir=DIR] [Google Benchmark flags]
//
// The pages are generated into DIR (default: a new folder under $TMPDIR or /tmp, removed
// at the end).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "watchpage.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t MiB = 1024 * 1024;
constexpr const char* VideoId = "bench000001";

fs::path pageDir;

// A page of exactly `size` bytes: a head, related-video entries in CRLF and bare-LF lines,
// and the player block last, so that the scan has to pass over every byte before it.
std::string MakePage(std::int64_t size) {
    const std::string head =
        "<!DOCTYPE html>\r\n<html><head><title>A video - Video</title></head>\r\n<body>\r\n";
    const std::string tail =
        std::string(
            "<div id=\"player\"></div>\r\n<script type=\"text/javascript\">\r\n"
            "  var swfUrl = \"/player.swf\";\r\n"
            "  var swfArgs = {\"video_id\": \"") +
        VideoId +
        "\", \"l\": 213,\r\n"
        "    \"sk\": \"Qm9vc3Rfc2tleQ\", \"iurl\": \"/vi/hqdefault.jpg\",\r\n"
        "    \"fmt_map\": \"\", \"t\": \"OEgsToPDskJ8s2Xk\", \"hl\": \"en\"};\r\n"
        "</script>\r\n</body></html>\r\n";
    std::string page = head;
    page.reserve(static_cast<std::size_t>(size));
    const auto room = static_cast<std::size_t>(size) - tail.size();
    for (unsigned n = 0;; ++n) {
        char line[256];
        const int length = std::snprintf(
            line, sizeof line,
            "<div class=\"entry\"><a href=\"/watch?v=rel%08u\" title=\"Related video %u\">"
            "Related video %u</a> <span class=\"desc\">from channel %u, %u views</span></div>%s",
            n, n, n, n % 977, n * 7919 % 100000, n % 3 ? "\r\n" : "\n");
        if (page.size() + static_cast<std::size_t>(length) > room)
            break;
        page.append(line, static_cast<std::size_t>(length));
    }
    page.append(room - page.size(), ' ');
    page += tail;
    return page;
}

// The page file of each size, written once.
const std::string& PagePath(std::int64_t size) {
    static std::map<std::int64_t, std::string> paths;
    auto it = paths.find(size);
    if (it != paths.end())
        return it->second;
    const fs::path folder = pageDir / std::to_string(size);
    fs::create_directories(folder);
    const std::string path = (folder / "youtube.0").string();
    const std::string page = MakePage(size);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(page.data(), 1, page.size(), file) != page.size() ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return paths.emplace(size, path).first->second;
}

// Times making the page text with `pageText` and scanning it, per byte of page.
template <typename PageText>
void TimeScan(benchmark::State& state, std::int64_t size, PageText pageText) {
    for (auto _ : state) {
        const std::string text = pageText();
        PlayerArguments args = ScanWatchPage(text);
        if (args.VideoId != VideoId) {
            state.SkipWithError("the scan did not find the video id");
            break;
        }
        benchmark::DoNotOptimize(args);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.SetComplexityN(size);
}

void ReadJoinScan(benchmark::State& state) {
    const std::int64_t size = state.range(0);
    const std::string& path = PagePath(size);
    TimeScan(state, size, [&path] { return ReadJoinedPageFile(path); });
}

// The same without the file: what the joining and the scan cost on their own.
void JoinScanInMemory(benchmark::State& state) {
    const std::int64_t size = state.range(0);
    const std::string page = MakePage(size);
    TimeScan(state, size, [&page] { return JoinPageLines(page); });
}

BENCHMARK(ReadJoinScan)
    ->RangeMultiplier(2)
    ->Range(1 * MiB, 16 * MiB)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(JoinScanInMemory)
    ->RangeMultiplier(2)
    ->Range(1 * MiB, 16 * MiB)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The console report, then per benchmark the time per byte at the largest page against
// the smallest: linear work keeps it near 1.00.
class LinearityReporter : public benchmark::ConsoleReporter {
  public:
    LinearityReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const double nsPerByte = run.real_accumulated_time * 1e9 /
                                     static_cast<double>(run.iterations) /
                                     static_cast<double>(run.complexity_n);
            auto& sizes = perByte_[run.run_name.function_name];
            // With repetitions, the fastest run is the one least disturbed by the neighbours.
            auto [it, fresh] = sizes.emplace(run.complexity_n, nsPerByte);
            if (!fresh && nsPerByte < it->second)
                it->second = nsPerByte;
        }
        // With repetitions, the medians and the complexity fit say it all.
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.repetitions <= 1 || run.run_type != Run::RT_Iteration) {
                if (run.run_type == Run::RT_Aggregate && !run.report_big_o && !run.report_rms &&
                    run.aggregate_name != "median")
                    continue;
                shown.push_back(run);
            }
        }
        ConsoleReporter::ReportRuns(shown);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        bool linear = true;
        std::printf(
            "\nCost per byte at each page size (fastest repetition), and the largest page "
            "against the smallest:\n");
        for (const auto& [name, sizes] : perByte_) {
            if (sizes.size() < 2)
                continue;
            std::printf("  %-18s", name.c_str());
            for (const auto& [size, cost] : sizes)
                std::printf(" %lld MiB %.2f ns/B,", static_cast<long long>(size / MiB), cost);
            const double ratio = sizes.rbegin()->second / sizes.begin()->second;
            // Linear work keeps the cost per byte flat, but a 16 MiB page and its joined copy
            // no longer fit the caches a 1 MiB page does: that costs up to about half as much
            // again per byte. Work that grew with the square of the page would cost 16 times
            // as much per byte here, n log n about 1.2 times.
            const bool ok = ratio <= 2.0;
            linear = linear && ok;
            std::printf(" ratio %.2f: %s\n", ratio, ok ? "linear" : "NOT LINEAR");
        }
        linear_ = linear;
    }

    bool Linear() const { return linear_; }

  private:
    std::map<std::string, std::map<std::int64_t, double>> perByte_;
    bool linear_ = true;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    bool ownDir = true;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--page-dir=")) {
            pageDir = std::string(arg.substr(11));
            ownDir = false;
        } else {
            args.push_back(argv[i]);
        }
    }
    if (ownDir) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mossgrab-pages.XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        pageDir = pattern;
    }
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;
    LinearityReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ignored;
    if (ownDir)
        fs::remove_all(pageDir, ignored);
    return reporter.Linear() ? 0 : 1;
}
