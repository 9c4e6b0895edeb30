#pragma once

#include <string>
#include <string_view>

// Reading the video service's watch page: plain substring search for the player arguments,
// no HTML or script parsing.

constexpr const char* VideoHost = "www.youtube.com";
// The user agent both the page fetch and the video transfer announce.
constexpr const char* ClassicUserAgent = "Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 5.0)";

// The text between the first start marker and the first end marker after it; empty when
// either is missing.
std::string GetBetween(std::string_view data, std::string_view startMarker,
                       std::string_view endMarker);

struct PlayerArguments {
    std::string Block;  // everything between "var swfArgs" and "};"
    std::string VideoId;
    std::string L;
    std::string T;
    std::string Sk;
};

// Each field is searched in the whole block; a missing one is empty.
PlayerArguments ScanWatchPage(std::string_view pageText);

// "http://" VideoHost "/get_video?video_id=…&l=…&t=…&s=…", values inserted as found.
std::string FormDownloadAddress(const PlayerArguments& args);

std::string VideoFileName(const std::string& videoId);

// The id becomes a file name in the videos folder, so it must be a plain name on every
// platform: not empty, not "." or "..", no separators, no control or reserved characters, no
// device names.
bool IsSafeVideoId(std::string_view videoId);

// The page file read as lines and joined with nothing between them: every CR and LF goes,
// and reading stops at the first zero byte. Throws std::runtime_error when unreadable.
std::string ReadJoinedPageFile(const std::string& path);
// The same for text already in memory.
std::string JoinPageLines(std::string_view bytes);
