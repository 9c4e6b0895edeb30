#include "videofilename.h"

#include <cstring>

#include "pageaddress.h"
#include "videopaths.h"
#include "watchpage.h"
#include "webpagevideo.h"

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsPlainExtension(std::string_view extension) {
    if (extension.size() < 2 || extension.size() > 6 || extension[0] != '.')
        return false;
    for (char c : extension.substr(1)) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

bool EndsWithNoCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size())
        return false;
    for (std::size_t i = 0; i < ending.size(); ++i) {
        if (Lower(text[text.size() - ending.size() + i]) != Lower(ending[i]))
            return false;
    }
    return true;
}

// Dots and blanks at either end go: Windows drops the trailing ones itself, and a leading dot
// hides the file elsewhere.
void TrimDotsAndBlanks(std::string& name) {
    std::size_t start = 0;
    while (start < name.size() && (name[start] == '.' || name[start] == ' '))
        ++start;
    name.erase(0, start);
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
}

// Each byte the rules refuse replaced; blanks and line breaks made single blanks.
std::string ReplacedBytes(std::string_view title) {
    std::string name;
    name.reserve(title.size());
    for (char c : title) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            if (!name.empty() && name.back() != ' ')
                name += ' ';
        } else if (byte < 0x20 || byte == 0x7f || std::strchr("<>:\"/\\|?*", c)) {
            name += '_';
        } else {
            name += c;
        }
    }
    return name;
}

// Cut to at most `length` bytes, never inside a UTF-8 sequence.
void CutTo(std::string& name, std::size_t length) {
    if (name.size() <= length)
        return;
    const auto at = [&name](std::size_t i) { return static_cast<unsigned char>(name[i]); };
    // A cut before a continuation byte takes the start of its sequence along.
    std::size_t cut = length, lead = length;
    while (lead > 0 && length - lead < 3 && (at(lead) & 0xC0) == 0x80)
        --lead;
    if ((at(cut) & 0xC0) == 0x80 && (at(lead) & 0xC0) == 0xC0)
        cut = lead;
    name.resize(cut);
}

std::string_view TypeExtension(std::string_view type) {
    struct Pair {
        const char* type;
        const char* extension;
    };
    static constexpr Pair pairs[] = {
        {"video/mp4", ".mp4"},       {"video/webm", ".webm"}, {"video/x-matroska", ".mkv"},
        {"video/quicktime", ".mov"}, {"video/x-m4v", ".m4v"}, {"video/x-flv", ".flv"},
        {"audio/mpeg", ".mp3"},      {"audio/mp3", ".mp3"},   {"audio/mp4", ".m4a"},
        {"audio/x-m4a", ".m4a"},     {"audio/ogg", ".ogg"},   {"video/ogg", ".ogg"},
        {"audio/opus", ".opus"},     {"audio/webm", ".webm"},
    };
    for (const Pair& pair : pairs) {
        if (type == pair.type)
            return pair.extension;
    }
    return {};
}

// The value of a Content-Disposition parameter: a quoted string with its escapes, or a token.
std::string ParameterValue(std::string_view value) {
    if (value.empty() || value.front() != '"')
        return std::string(value.substr(0, value.find_first_of(" \t")));
    std::string unquoted;
    for (std::size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        unquoted += value[i];
    }
    return unquoted;
}

// The parameters of a header, split at the ';' outside quotes.
template <typename Visit>
void ForEachParameter(std::string_view header, Visit visit) {
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i <= header.size(); ++i) {
        if (i < header.size() && header[i] == '\\' && quoted) {
            ++i;
            continue;
        }
        if (i < header.size() && header[i] == '"')
            quoted = !quoted;
        if (i < header.size() && (quoted || header[i] != ';'))
            continue;
        std::string_view part = header.substr(start, i - start);
        start = i + 1;
        const std::size_t equals = part.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string name;
        for (char c : part.substr(0, equals)) {
            if (c != ' ' && c != '\t')
                name += Lower(c);
        }
        std::string_view value = part.substr(equals + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        visit(name, value);
    }
}

std::string WithoutFolder(std::string name) {
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

std::string MediaFileExtension(std::string_view mediaAddress, std::string_view mediaType) {
    const std::string extension = PathExtension(mediaAddress);
    if (IsMediaExtension(extension))
        return "." + extension;
    const std::string_view fromType = TypeExtension(BareMediaType(mediaType));
    return fromType.empty() ? ".mp4" : std::string(fromType);
}

std::size_t LongestVideoFileName(const std::string& videosFolder) {
    // SavePathFits says it; the longest name it takes is found by halving.
    std::size_t fits = 0, fails = 256;
    while (fails - fits > 1) {
        const std::size_t middle = (fits + fails) / 2;
        if (SavePathFits(videosFolder + PathSeparator + std::string(middle, 'x')))
            fits = middle;
        else
            fails = middle;
    }
    return fits;
}

std::string SafeVideoFileName(std::string_view title, std::string_view extension,
                              std::size_t longestName) {
    const std::string ending = IsPlainExtension(extension) ? std::string(extension) : ".mp4";
    std::string name = ReplacedBytes(title);
    TrimDotsAndBlanks(name);
    if (EndsWithNoCase(name, ending)) {
        name.resize(name.size() - ending.size());
        TrimDotsAndBlanks(name);
    }
    const std::size_t room = longestName > ending.size() ? longestName - ending.size() : 1;
    const auto fitted = [room](std::string candidate) {
        CutTo(candidate, room);
        TrimDotsAndBlanks(candidate);
        return candidate;
    };
    // A cut can leave nothing: a title of one long letter in a short room.
    name = fitted(std::move(name));
    if (name.empty())
        name = fitted(UntitledVideoName);
    // What is left to break a rule is a device name ("CON", "com1.part"): a mark in front
    // makes it a plain name.
    if (!IsSafeVideoId(name + ending))
        name = fitted("_" + name);
    if (name.empty() || !IsSafeVideoId(name + ending))
        name = fitted(UntitledVideoName);
    return name + ending;
}

std::string DirectLinkTitle(std::string_view contentDisposition, std::string_view address) {
    std::string plain, extended;
    ForEachParameter(contentDisposition, [&](const std::string& name, std::string_view value) {
        if (name == "filename*" && extended.empty()) {
            // charset'language'percent-encoded-bytes
            const std::size_t first = value.find('\'');
            const std::size_t second =
                first == std::string_view::npos ? first : value.find('\'', first + 1);
            if (second != std::string_view::npos)
                extended = PercentDecode(ParameterValue(value.substr(second + 1)));
        } else if (name == "filename" && plain.empty()) {
            plain = ParameterValue(value);
        }
    });
    if (!extended.empty())
        return WithoutFolder(extended);
    if (!plain.empty())
        return WithoutFolder(plain);
    const std::string_view path = AddressPath(address);
    return PercentDecode(path.substr(path.rfind('/') + 1));
}

std::string DirectLinkFileName(std::string_view contentDisposition, std::string_view address,
                               std::string_view contentType, std::size_t longestName) {
    const std::string title = DirectLinkTitle(contentDisposition, address);
    const std::size_t dot = title.rfind('.');
    std::string extension;
    for (char c : title.substr(dot == std::string::npos ? title.size() : dot + 1))
        extension += Lower(c);
    return SafeVideoFileName(
        title,
        IsMediaExtension(extension) ? "." + extension : MediaFileExtension(address, contentType),
        longestName);
}
