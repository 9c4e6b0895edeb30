// The reading of a page of today's web, timed: ReadPageVideo over a generated 3 MiB page the
// way such pages are made (a head full of meta, link and preload tags, big inline scripts with
// the app's state as JSON, style blocks, linked data of other kinds, a body of nested tags with
// many attributes), its only video named by an HTML5 <video> near the end, so the reader passes
// every byte and every form before it. The target: at most 20 ms a page here. The fastest
// repetition is held to it; the run fails when that is over.
//
//   bench_webpage [Google Benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "videofilename.h"
#include "webpagevideo.h"

namespace {

constexpr std::size_t PageSize = 3 * 1024 * 1024;
constexpr double TargetMilliseconds = 20.0;
constexpr const char* FinalAddress = "https://news.example.com/2026/12/a-clip-of-the-day";
constexpr const char* VideoAddress = "https://media.example.com/v/2026/clip-of-the-day.webm";

std::string Head() {
    std::string head =
        "<!DOCTYPE html>\n<html lang=\"en\" class=\"no-js\"><head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>A clip of the day &#8211; Example News</title>\n"
        "<meta property=\"og:title\" content=\"A clip of the day &amp; more\">\n"
        "<meta property=\"og:image\" content=\"https://media.example.com/i/clip.jpg\">\n"
        "<meta name=\"twitter:card\" content=\"summary_large_image\">\n";
    char line[512];
    for (int n = 0; n < 60; ++n) {
        std::snprintf(line, sizeof line,
                      "<link rel=\"preload\" as=\"script\" crossorigin "
                      "href=\"/_next/static/chunks/%d-a1b2c3d4e5f6.js\">\n"
                      "<meta name=\"app:flag-%d\" content=\"on\" data-n='%d'>\n",
                      n, n, n);
        head += line;
    }
    head +=
        "<script type=\"application/ld+json\">{\"@context\":\"https://schema.org\","
        "\"@graph\":[{\"@type\":\"Organization\",\"name\":\"Example News\",\"logo\":"
        "{\"@type\":\"ImageObject\",\"url\":\"https://media.example.com/logo.png\"}},"
        "{\"@type\":\"BreadcrumbList\",\"itemListElement\":[{\"@type\":\"ListItem\","
        "\"position\":1,\"name\":\"News\"}]}]}</script>\n"
        "<style>.a{color:red}.b>.c{margin:0 auto}@media (min-width:640px){.d{flex:1}}"
        "</style>\n</head>\n";
    return head;
}

// One block of the body: nested tags, attributes of every quoting, character references, an
// inline script with state as JSON and markup in strings.
std::string BodyBlock(unsigned n) {
    char block[2048];
    std::snprintf(
        block, sizeof block,
        "<div class=\"card card--%u\" data-id=\"%u\" data-track='{\"pos\":%u}' hidden=false>"
        "<a href=\"/2026/12/story-%u?utm_source=home&amp;utm_medium=card\" class=card__link>"
        "<img loading=lazy src=\"https://media.example.com/i/%u.jpg\" srcset=\"https://"
        "media.example.com/i/%u-320.jpg 320w, https://media.example.com/i/%u-640.jpg 640w\" "
        "alt=\"Story %u &#x2014; a headline\"></a><h3 class=\"card__title\">Story %u: what "
        "happened &amp; why</h3><p>Text of the story %u, a few lines long &lt;with&gt; "
        "entities, <em>emphasis</em> and <span class=\"tag\">tags</span>.</p>"
        "<svg viewBox=\"0 0 24 24\" aria-hidden=\"true\"><path d=\"M12 2L2 7l10 5 10-5-10-5z\"/>"
        "</svg></div>\n<script>self.__state=self.__state||[];self.__state.push({\"id\":%u,"
        "\"html\":\"<div class=\\\"x\\\">%u<\\/div>\",\"cmp\":%u<5,\"v\":\"<video src=x>\"});"
        "</script>\n<!-- card %u end -->\n",
        n, n, n, n, n, n, n, n, n, n, n, n, n % 10, n);
    return block;
}

std::string Tail() {
    return std::string(
               "<figure class=\"player\"><video controls playsinline preload=\"metadata\" "
               "poster=\"https://media.example.com/i/clip.jpg\">\n"
               "  <source src=\"/v/2026/clip-of-the-day.m3u8\" type=\"application/x-mpegURL\">\n"
               "  <source src=\"") +
           VideoAddress +
           "\" type=\"video/webm; codecs=&quot;vp9&quot;\">\n"
           "</video><figcaption>The clip</figcaption></figure>\n"
           "<footer><p>&copy; Example News</p></footer>\n"
           "<script src=\"/_next/static/chunks/main.js\" async></script>\n</body></html>\n";
}

std::string MakePage() {
    std::string page = Head() + "<body class=\"home\">\n";
    const std::string tail = Tail();
    for (unsigned n = 0;; ++n) {
        const std::string block = BodyBlock(n);
        if (page.size() + block.size() + tail.size() > PageSize)
            break;
        page += block;
    }
    page.append(PageSize - tail.size() - page.size(), ' ');
    return page + tail;
}

void ReadModernPage(benchmark::State& state) {
    const std::string page = MakePage();
    for (auto _ : state) {
        const PageVideo video = ReadPageVideo(page, FinalAddress);
        if (video.What != PageVideo::MediaFile || video.Address != VideoAddress) {
            state.SkipWithError("the reader did not find the page's video");
            break;
        }
        benchmark::DoNotOptimize(SafeVideoFileName(video.Title, ".webm", 255));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

BENCHMARK(ReadModernPage)->Unit(benchmark::kMillisecond);

// The console report, then the fastest repetition against the target.
class TargetReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const double ms = run.real_accumulated_time * 1e3 / static_cast<double>(run.iterations);
            fastest_ = fastest_ < 0 || ms < fastest_ ? ms : fastest_;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        if (fastest_ < 0) {
            std::printf("\nThe reader's benchmark did not run.\n");
            return;
        }
        std::printf(
            "\nA 3 MiB page of today's web read in %.2f ms (fastest repetition): %s %.0f ms\n",
            fastest_, Met() ? "within the target of" : "OVER THE TARGET OF", TargetMilliseconds);
    }

    bool Met() const { return fastest_ >= 0 && fastest_ <= TargetMilliseconds; }

  private:
    double fastest_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.Met() ? 0 : 1;
}
