#include "watchpage.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

std::string GetBetween(std::string_view data, std::string_view startMarker,
                       std::string_view endMarker) {
    const auto start = data.find(startMarker);
    if (start == std::string_view::npos)
        return {};
    const std::string_view rest = data.substr(start + startMarker.size());
    const auto end = rest.find(endMarker);
    if (end == std::string_view::npos)
        return {};
    return std::string(rest.substr(0, end));
}

PlayerArguments ScanWatchPage(std::string_view pageText) {
    PlayerArguments args;
    args.Block = GetBetween(pageText, "var swfArgs", "};");
    // The member markers match wherever their characters occur, so "l\": " also matches the
    // tail of a longer name such as "iurl"; the first occurrence in the block wins.
    args.VideoId = GetBetween(args.Block, "video_id\": \"", "\",");
    args.L = GetBetween(args.Block, "l\": ", ",");
    args.T = GetBetween(args.Block, "t\": \"", "\",");
    args.Sk = GetBetween(args.Block, "sk\": \"", "\",");
    return args;
}

std::string FormDownloadAddress(const PlayerArguments& args) {
    return std::string("http://") + VideoHost + "/get_video?video_id=" + args.VideoId +
           "&l=" + args.L + "&t=" + args.T + "&s=" + args.Sk;
}

std::string VideoFileName(const std::string& videoId) {
    return videoId + ".flv";
}

namespace {

bool IsReservedDeviceName(std::string_view name) {
    // Windows treats these as devices whatever extension follows.
    const auto dot = name.find('.');
    std::string base(name.substr(0, dot));
    while (!base.empty() && (base.back() == ' '))
        base.pop_back();
    for (char& c : base)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    static constexpr std::array<const char*, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    for (const char* device : plain) {
        if (base == device)
            return true;
    }
    // COM1..COM9 and LPT1..LPT9, and the superscript digits 1, 2 and 3 that the 8-bit
    // Windows code page also lets through as port numbers.
    if (base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT"))) {
        const unsigned char digit = static_cast<unsigned char>(base[3]);
        if ((digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3)
            return true;
    }
    return false;
}

}  // namespace

bool IsSafeVideoId(std::string_view videoId) {
    // No id would save every such page as the same hidden ".flv"; "." and ".." name folders.
    if (videoId.empty() || videoId == "." || videoId == "..")
        return false;
    for (unsigned char c : videoId) {
        if (c < 0x20 || c == 0x7f)
            return false;
        if (std::strchr("<>:\"/\\|?*", c))
            return false;
    }
    // Windows silently drops trailing dots and blanks, which would change the name.
    if (videoId.back() == '.' || videoId.back() == ' ')
        return false;
    return !IsReservedDeviceName(videoId);
}

namespace {

// Appends bytes without their line breaks; false once a zero byte ended the text.
bool AppendJoined(std::string& joined, std::string_view bytes) {
    const auto zero = bytes.find('\0');
    for (char c : bytes.substr(0, zero)) {
        if (c != '\r' && c != '\n')
            joined += c;
    }
    return zero == std::string_view::npos;
}

}  // namespace

std::string JoinPageLines(std::string_view bytes) {
    std::string joined;
    joined.reserve(bytes.size());
    AppendJoined(joined, bytes);
    return joined;
}

std::string ReadJoinedPageFile(const std::string& path) {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        throw std::runtime_error("cannot open " + path);
    std::string joined;
    std::array<char, 64 * 1024> buffer;
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
        if (!AppendJoined(joined, std::string_view(buffer.data(), got)))
            break;
    }
    if (std::ferror(file.get()))
        throw std::runtime_error("cannot read " + path);
    return joined;
}
