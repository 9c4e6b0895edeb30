#pragma once

#include <cstdint>
#include <string>

class HttpClient;

// The steps of one download attempt that need no window: the videos folder, the page fetch,
// the scan and the two names the worker gets. The window runs them in order and maps their
// outcomes onto its controls and messages.

constexpr const char* PageFile = "youtube.0";  // in the current folder, kept after the attempt

constexpr int PageReadTimeout = 10000;
// A watch page is a few hundred KB and comes in a second or two. The window waits for it, so a
// link to a large file, an endless stream or a server that drips must not hold it longer than
// about a read time-out, nor fill the disk through the page file.
constexpr int PageTotalTimeout = 10000;
constexpr std::int64_t PageSizeLimit = 4 * 1024 * 1024;
// The component waits for a dead host as long as the OS lets it; we don't freeze that long.
constexpr int PageConnectTimeout = 10000;

// The page-fetch client's settings: time-outs, limits, redirects, cookies, the classic headers.
void ConfigurePageClient(HttpClient& client);

// Makes the videos folder if it is missing. A failure is swallowed: the worker then cannot
// create its file and reports that.
void EnsureVideosFolder(const std::string& executableDirectory);

// The dropped text only passes for a link when "http" occurs in it, anywhere, in lower case.
bool MentionsHttp(const std::string& droppedText);

struct AttemptOutcome {
    enum Kind {
        PageFetched,        // DownloadAddress and SavePath name the transfer to start
        FetchFailed,        // no page: the address, the network or the page file failed
        NoPlayerArguments,  // a page, but no usable video id and tokens in it
        SavePathTooLong,    // a usable id, but too long for a file of its name in the folder
        StreamsInPieces,    // the link or the page's only video is a stream in pieces
    };
    Kind Result = FetchFailed;
    std::string DownloadAddress;
    std::string SavePath;
    // The page the video was found on, for the download's Referer; empty for a watch page and a
    // direct link.
    std::string Referer;
};

// Fetches the link into the page file with the page client. A reply that is itself a video (a
// direct link) is taken at its headers, its body left to the worker; a stream in pieces is
// refused there too. A page is joined and scanned for the player arguments first; a page
// without them is read for a video named by today's web forms (webpagevideo.h), an address
// of unknown kind tried by its headers alone.
AttemptOutcome FetchWatchPage(HttpClient& pageClient, const std::string& link,
                              const std::string& executableDirectory);
