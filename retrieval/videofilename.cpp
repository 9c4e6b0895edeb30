#include "videofilename.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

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

// windows-1252's letters in 0x80..0x9F, which iso-8859-1 leaves to control codes. The five
// bytes it leaves unused are no letter: U+FFFD, which a name then holds as "_".
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

void AppendUtf8(std::string& text, char32_t letter) {
    if (letter < 0x80) {
        text += static_cast<char>(letter);
    } else if (letter < 0x800) {
        text += static_cast<char>(0xC0 | (letter >> 6));
        text += static_cast<char>(0x80 | (letter & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (letter >> 12));
        text += static_cast<char>(0x80 | ((letter >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (letter & 0x3F));
    }
}

std::string WithoutFolder(std::string name) {
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

std::string TextAsUtf8(std::string_view text, std::string_view charset) {
    std::string name;
    for (char c : charset) {
        if (c != ' ' && c != '\t' && c != '"')
            name += Lower(c);
    }
    const bool windows1252 = name == "windows-1252" || name == "cp1252" || name == "x-cp1252";
    const bool latin1 = name == "iso-8859-1" || name == "iso8859-1" || name == "latin1" ||
                        name == "iso_8859-1" || name == "l1" || name == "us-ascii";
    if (!windows1252 && !latin1)
        return std::string(text);
    std::string utf8;
    utf8.reserve(text.size() * 2);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The web reads a page declared iso-8859-1 as windows-1252; so does this.
        const char16_t high = byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : 0;
        AppendUtf8(utf8, high ? high : byte);
    }
    return utf8;
}

std::string TitleInSystemCodePage(std::string_view utf8) {
#ifdef _WIN32
    if (utf8.empty())
        return {};
    // Bytes that are no UTF-8 become U+FFFD, which no 8-bit code page has: "_" below.
    const int size = static_cast<int>(utf8.size());
    const int wideLength = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (wideLength <= 0)
        return std::string(utf8.size(), '_');
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), wideLength);
    // A system whose code page is UTF-8 has every letter; it takes neither flag nor default.
    const bool utf8System = GetACP() == CP_UTF8;
    const DWORD flags = utf8System ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* missing = utf8System ? nullptr : "_";
    const int length =
        WideCharToMultiByte(CP_ACP, flags, wide.data(), wideLength, nullptr, 0, missing, nullptr);
    if (length <= 0)
        return std::string(utf8.size(), '_');
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide.data(), wideLength, narrow.data(), length, missing,
                        nullptr);
    return narrow;
#else
    return std::string(utf8);
#endif
}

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
    std::string charset;
    ForEachParameter(contentDisposition, [&](const std::string& name, std::string_view value) {
        if (name == "filename*" && extended.empty()) {
            // charset'language'percent-encoded-bytes
            const std::size_t first = value.find('\'');
            const std::size_t second =
                first == std::string_view::npos ? first : value.find('\'', first + 1);
            if (second != std::string_view::npos) {
                extended = PercentDecode(ParameterValue(value.substr(second + 1)));
                charset = value.substr(0, first);
            }
        } else if (name == "filename" && plain.empty()) {
            plain = ParameterValue(value);
        }
    });
    if (!extended.empty())
        return WithoutFolder(TextAsUtf8(extended, charset));
    if (!plain.empty())
        return WithoutFolder(plain);
    const std::string_view path = AddressPath(address);
    return PercentDecode(path.substr(path.rfind('/') + 1));
}

std::string DirectLinkFileName(std::string_view contentDisposition, std::string_view address,
                               std::string_view contentType, std::size_t longestName) {
    const std::string title = TitleInSystemCodePage(DirectLinkTitle(contentDisposition, address));
    const std::size_t dot = title.rfind('.');
    std::string extension;
    for (char c : title.substr(dot == std::string::npos ? title.size() : dot + 1))
        extension += Lower(c);
    return SafeVideoFileName(
        title,
        IsMediaExtension(extension) ? "." + extension : MediaFileExtension(address, contentType),
        longestName);
}
