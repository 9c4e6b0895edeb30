// mossgrab-sample-service: a small offline model of the video service and the publisher's
// site on 127.0.0.1, with the bundled sample clips. Point the program's proxy at it and the
// whole flow (start page, search, drag, download) works with no internet.
//
// Beside the service's watch pages, each sample is also offered as the rest of the web offers
// videos: /page/<id>, a nature diary's page that names the clip by Open Graph (og:video, a
// relative address, and og:title), found by a search for "diary"; and /clip/<id>, a direct
// link to a file of 2 MiB and a few bytes, served as video/mp4 with a Content-Disposition file
// name: "<title>.mp4".
//
//   mossgrab-sample-service [--samples DIR] [--log FILE] [--stall yes] [--slow yes]
//
// --log appends one line per request: the method and the target as sent.
// --stall sends half of each video and then nothing, for trying what happens mid-transfer.
// --slow sends each video 2 KiB at a time, 100 ms apart: a transfer that keeps going a while.
//
// Prints "port N" once it listens, then serves until SIGINT or SIGTERM.

#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "videoservice.h"

#ifndef MOSSGRAB_SAMPLES_DIR
#define MOSSGRAB_SAMPLES_DIR "."
#endif

namespace {

struct Sample {
    std::string id;
    std::string title;
};

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return text;
}

std::string PercentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

const char* Style =
    "body{font-family:'Liberation Sans',Arial,sans-serif;margin:0;background:#f4f7f2;color:#23301f}"
    "header{background:#2f5d3a;color:#fff;padding:14px 24px}header h1{margin:0;font-size:20px}"
    "header p{margin:4px 0 0;font-size:13px;opacity:.85}main{padding:16px 24px}"
    "ul{list-style:none;padding:0;margin:0}li{background:#fff;border:1px solid #d5e0d0;"
    "border-radius:6px;margin:0 0 10px;padding:10px 14px}a{color:#1f4f8f;font-size:16px;"
    "text-decoration:none;font-weight:bold;display:block}a:hover{text-decoration:underline}"
    ".id{color:#6b7a66;font-size:12px;margin-left:8px}.note{font-size:13px;color:#55624f}";

std::string Page(const std::string& title, const std::string& lead, const std::string& body) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + Escape(title) +
           "</title><link rel=\"stylesheet\" href=\"/style.css\"></head><body><header><h1>" +
           Escape(title) + "</h1><p>" + lead + "</p></header><main>" + body +
           "</main></body></html>";
}

std::string Item(int port, const std::string& path, const std::string& text,
                 const std::string& note) {
    return "<li><a href=\"http://127.0.0.1:" + std::to_string(port) + path + "\">" + Escape(text) +
           "<span class=\"id\">" + Escape(note) + "</span></a></li>";
}

// The title a diary's page is listed under in the search results: it is what a search for
// "diary" finds, and never a sample's own title.
std::string DiaryTitle(const Sample& sample) {
    return sample.title + ", from a nature diary";
}

// Watch pages first, so that the first result of a search that finds both is a watch page;
// then the diary's pages.
std::string List(const std::vector<Sample>& samples, const std::vector<Sample>& diaryPages,
                 int port) {
    std::string items = "<ul>";
    for (const auto& s : samples)
        items += Item(port, "/watch?v=" + s.id, s.title, s.id);
    for (const auto& s : diaryPages)
        items += Item(port, "/page/" + s.id, DiaryTitle(s), "a page with Open Graph tags");
    return items + "</ul>";
}

// A page of another site that shows the clip: no player arguments, the video named by Open
// Graph with an address relative to the page, and a <title> other than og:title, so that the
// file's name tells which of the two was taken.
std::string DiaryPage(const Sample& sample) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" +
           Escape(DiaryTitle(sample)) +
           " | Fieldnotes</title><meta property=\"og:title\" content=\"" + Escape(sample.title) +
           "\"><meta property=\"og:type\" content=\"video.other\">" +
           "<meta property=\"og:video\" content=\"../videos/" + sample.id + ".flv\">" +
           "<link rel=\"stylesheet\" href=\"/style.css\"></head><body><header><h1>" +
           Escape(sample.title) + "</h1><p>An entry of a nature diary, served on this computer." +
           "</p></header><main><p class=\"note\">The clip plays in the reader's own player.</p>" +
           "</main></body></html>";
}

}  // namespace

int main(int argc, char** argv) {
    std::string samplesDir = MOSSGRAB_SAMPLES_DIR;
    std::string logFile;
    bool stall = false;
    bool slow = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--samples")
            samplesDir = argv[i + 1];
        if (option == "--log")
            logFile = argv[i + 1];
        if (option == "--stall")
            stall = std::string(argv[i + 1]) == "yes";
        if (option == "--slow")
            slow = std::string(argv[i + 1]) == "yes";
    }

    // Signals are taken by sigwait below, not by whichever server thread happens to run.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::vector<Sample> samples;
    std::ifstream catalogue(samplesDir + "/catalogue.txt");
    for (std::string line; std::getline(catalogue, line);) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos)
            samples.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    if (samples.empty()) {
        std::cerr << "no samples in " << samplesDir << "\n";
        return 1;
    }

    VideoService service;
    const int listening = service.Port();
    std::ofstream log;
    if (!logFile.empty()) {
        log.open(logFile, std::ios::app);
        service.SetRequestObserver([&log](const VideoService::Request& r) {
            log << r.method << ' ' << r.target << std::endl;
        });
    }
    for (const auto& s : samples) {
        std::ifstream in(samplesDir + "/" + s.id + ".flv", std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        VideoService::Video video;
        video.id = s.id;
        video.bytes = std::make_shared<const std::string>(bytes.str());
        if (stall)
            video.delivery = VideoService::Delivery::Stall;
        else if (slow)
            video.delivery = VideoService::Delivery::Slow;
        service.AddVideo(video);
        service.SetPage("/page/" + s.id, DiaryPage(s));
        VideoService::MediaFile clip;
        clip.contentType = "video/mp4";
        clip.contentDisposition = "attachment; filename=\"" + s.title + ".mp4\"";
        clip.size = 2 * 1024 * 1024 + 321;
        service.SetMediaFile("/clip/" + s.id, clip);
    }

    service.SetPage("/style.css", Style);
    service.SetPage("/blankyoutube.html",
                    Page("Mossgrab sample videos",
                         "These are the sample videos bundled with Mossgrab, served on this "
                         "computer. Search above, or drag a title onto the picture.",
                         List(samples, {}, listening)));
    service.SetPage("/", Page("Mossgrab", "The publisher's home page, served on this computer.",
                              "<p class=\"note\">Mossgrab saves videos to your disk.</p>"));
    service.SetPageFunction("/youtubese.html", [samples, listening](const std::string& target) {
        // Everything after "q=" is the keyword text: the program sends it unescaped, so an
        // ampersand belongs to the keywords, not to another parameter.
        const auto at = target.find("q=");
        const std::string keywords =
            at == std::string::npos ? "" : PercentDecode(target.substr(at + 2));
        std::vector<std::string> words;
        std::istringstream split(Lower(keywords));
        for (std::string w; split >> w;)
            if (w.size() >= 2)
                words.push_back(w);
        auto matching = [&words](const std::string& title) {
            for (const auto& w : words)
                if (Lower(title).find(w) != std::string::npos)
                    return true;
            return false;
        };
        std::vector<Sample> found, diaryPages;
        for (const auto& s : samples) {
            if (matching(s.title))
                found.push_back(s);
            if (matching(DiaryTitle(s)))
                diaryPages.push_back(s);
        }
        std::string lead = "Results for \"" + Escape(keywords) + "\" among the bundled samples.";
        if (found.empty() && diaryPages.empty()) {
            found = samples;
            lead = "No sample matched \"" + Escape(keywords) + "\"; here are all of them.";
        }
        return Page("Search results", lead, List(found, diaryPages, listening));
    });

    std::cout << "port " << listening << std::endl;

    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}
