// The watch page arrives from the network, so every byte of it is untrusted: the scan must
// neither crash nor let the page choose a file name outside the videos folder.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "watchpage.h"

using fuzzing::Contains;

namespace {

// Written from the header's wording rather than from the implementation, so a change to
// GetBetween that drifts from its promise shows up as a disagreement.
std::string ExpectedBetween(std::string_view data, std::string_view start, std::string_view end) {
    const std::size_t at = data.find(start);
    if (at == std::string_view::npos)
        return {};
    const std::size_t from = at + start.size();
    const std::size_t to = data.find(end, from);
    if (to == std::string_view::npos)
        return {};
    return std::string(data.substr(from, to - from));
}

void CheckBetween(std::string_view data, std::string_view start, std::string_view end) {
    const std::string got = GetBetween(data, start, end);
    FUZZ_CHECK(got == ExpectedBetween(data, start, end), "GetBetween disagrees with its promise");
    FUZZ_CHECK(got.empty() || Contains(data, got), "GetBetween result is not found in the data");
    FUZZ_CHECK(end.empty() || !Contains(got, end), "GetBetween result holds the end marker");
    if (!got.empty()) {
        std::string framed(start);
        framed += got;
        framed += end;
        FUZZ_CHECK(Contains(data, framed), "GetBetween result is not framed by its markers");
    }
}

bool IsDosDevice(std::string_view name) {
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;
    if (base.size() != 4 || (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0))
        return false;
    const auto digit = static_cast<unsigned char>(base[3]);
    if (digit >= '1' && digit <= '9')
        return true;
    // Windows also counts the ISO 8859-1 superscripts one to three as port digits; in the
    // 8-bit code page the name is written in, they are these single bytes.
    return digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

bool LooksLikeServiceId(std::string_view id) {
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

void CheckVideoId(const std::string& id) {
    const bool safe = IsSafeVideoId(id);
    const std::string name = VideoFileName(id);
    FUZZ_CHECK(name == id + ".flv", "the file name is not the id with the extension");

    // Real ids must never be refused, or no video could be saved.
    if (LooksLikeServiceId(id) && !IsDosDevice(id))
        FUZZ_CHECK(safe, "an ordinary id is refused");

    if (!safe)
        return;
    FUZZ_CHECK(!id.empty(), "an empty id passed");
    FUZZ_CHECK(!Contains(name, "/") && !Contains(name, "\\"), "a safe id gives a path");
    FUZZ_CHECK(id != "." && id != "..", "a safe id names a folder");
    for (unsigned char c : name) {
        FUZZ_CHECK(c >= 0x20 && c != 0x7f, "a safe id gives a name with a control byte");
        FUZZ_CHECK(
            std::string_view("<>:\"|?*").find(static_cast<char>(c)) == std::string_view::npos,
            "a safe id gives a name with a reserved character");
    }
    FUZZ_CHECK(id.back() != '.' && id.back() != ' ', "a safe id ends in a dot or blank");
    FUZZ_CHECK(!IsDosDevice(id) && !IsDosDevice(name), "a safe id names a DOS device");
}

void CheckJoin(std::string_view bytes, const std::string& joined) {
    std::string expected;
    for (char c : bytes) {
        if (c == '\0')
            break;
        if (c != '\r' && c != '\n')
            expected += c;
    }
    FUZZ_CHECK(joined == expected, "JoinPageLines keeps a line end or reads past a zero byte");
}

void CheckScan(std::string_view page) {
    const PlayerArguments args = ScanWatchPage(page);
    CheckBetween(page, "var swfArgs", "};");
    FUZZ_CHECK(args.Block == GetBetween(page, "var swfArgs", "};"), "the block is not the one");
    FUZZ_CHECK(args.VideoId == GetBetween(args.Block, "video_id\": \"", "\","), "video_id");
    FUZZ_CHECK(args.L == GetBetween(args.Block, "l\": ", ","), "l");
    FUZZ_CHECK(args.T == GetBetween(args.Block, "t\": \"", "\","), "t");
    FUZZ_CHECK(args.Sk == GetBetween(args.Block, "sk\": \"", "\","), "sk");
    // Every field lies inside the block: nothing from outside the player arguments leaks in.
    for (const std::string* field : {&args.VideoId, &args.L, &args.T, &args.Sk})
        FUZZ_CHECK(field->empty() || Contains(args.Block, *field),
                   "a field lies outside the block");
    if (args.Block.empty()) {
        FUZZ_CHECK(args.VideoId.empty() && args.L.empty() && args.T.empty() && args.Sk.empty(),
                   "fields found without a block");
    }

    const std::string address = FormDownloadAddress(args);
    const std::string prefix = "http://www.youtube.com/get_video?video_id=";
    FUZZ_CHECK(address.compare(0, prefix.size(), prefix) == 0, "the address has another start");
    FUZZ_CHECK(address == prefix + args.VideoId + "&l=" + args.L + "&t=" + args.T + "&s=" + args.Sk,
               "the address is not the fields as found");

    CheckVideoId(args.VideoId);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The page as the worker sees it: read as lines and joined.
    const std::string joined = JoinPageLines(input);
    CheckJoin(input, joined);
    CheckScan(joined);
    // The raw bytes too, since GetBetween and the scan take any text.
    CheckScan(input);

    // The whole input as an id reaches IsSafeVideoId with bytes a scan would rarely let through.
    CheckVideoId(std::string(input));

    // Arbitrary markers: the last two bytes give their lengths, the bytes before them the
    // markers, and the rest is the data.
    if (size >= 2) {
        const std::size_t startLength = data[size - 1] % 8;
        const std::size_t endLength = data[size - 2] % 8;
        if (startLength + endLength + 2 <= size) {
            const std::size_t endAt = size - 2 - endLength;
            const std::size_t startAt = endAt - startLength;
            CheckBetween(input.substr(0, startAt), input.substr(startAt, startLength),
                         input.substr(endAt, endLength));
        }
    }
    return 0;
}
