#include "pageaddress.h"

namespace {

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The reference as a browser takes it from an attribute: blanks and control bytes around it
// go, tabs and line breaks inside it too.
std::string Cleaned(std::string_view reference) {
    while (!reference.empty() && static_cast<unsigned char>(reference.front()) <= ' ')
        reference.remove_prefix(1);
    while (!reference.empty() && static_cast<unsigned char>(reference.back()) <= ' ')
        reference.remove_suffix(1);
    std::string cleaned;
    cleaned.reserve(reference.size());
    for (char c : reference) {
        if (c != '\t' && c != '\n' && c != '\r')
            cleaned += c;
    }
    return cleaned;
}

// RFC 3986, 5.2.4.
std::string RemoveDotSegments(std::string_view input) {
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../") || input == "/..") {
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            const std::size_t last = output.rfind('/');
            output.erase(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            const std::size_t next = input.find('/', 1);
            const std::size_t length = next == std::string_view::npos ? input.size() : next;
            output.append(input.substr(0, length));
            input.remove_prefix(length);
        }
    }
    return output;
}

// RFC 3986, 5.2.3.
std::string Merge(const AddressParts& base, const std::string& path) {
    if (base.HasAuthority && base.Path.empty())
        return "/" + path;
    const std::size_t slash = base.Path.rfind('/');
    return slash == std::string::npos ? path : base.Path.substr(0, slash + 1) + path;
}

// Blanks, control bytes, bytes past ASCII and the characters no address may hold raw,
// percent-encoded; everything else, '%' included, as written.
std::string Encoded(std::string_view address) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(address.size());
    for (char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || c == '"' || c == '<' || c == '>' || c == '`' ||
            c == '{' || c == '}' || c == '|' || c == '^') {
            encoded += '%';
            encoded += digits[byte >> 4];
            encoded += digits[byte & 15];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

AddressParts SplitAddress(std::string_view address) {
    AddressParts parts;
    // A scheme is letters, digits, '+', '-', '.' before the first ':', starting with a letter.
    std::size_t at = 0;
    if (!address.empty() && IsAlpha(address[0])) {
        std::size_t end = 1;
        while (end < address.size() &&
               (IsAlpha(address[end]) || (address[end] >= '0' && address[end] <= '9') ||
                address[end] == '+' || address[end] == '-' || address[end] == '.'))
            ++end;
        if (end < address.size() && address[end] == ':') {
            parts.HasScheme = true;
            for (char c : address.substr(0, end))
                parts.Scheme += Lower(c);
            at = end + 1;
        }
    }
    std::string_view rest = address.substr(at);
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        parts.HasFragment = true;
        parts.Fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        parts.HasQuery = true;
        parts.Query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        parts.HasAuthority = true;
        const std::size_t slash = rest.find('/', 2);
        const std::size_t end = slash == std::string_view::npos ? rest.size() : slash;
        parts.Authority = rest.substr(2, end - 2);
        rest = rest.substr(end);
    }
    parts.Path = rest;
    return parts;
}

std::string ResolveAddress(std::string_view baseAddress, std::string_view reference) {
    const AddressParts base = SplitAddress(Cleaned(baseAddress));
    std::string written = Cleaned(reference);
    AddressParts ref = SplitAddress(written);
    // Browsers read a backslash as a slash in the addresses of the web's own schemes.
    const std::string& scheme = ref.HasScheme ? ref.Scheme : base.Scheme;
    if (scheme == "http" || scheme == "https") {
        const std::size_t end = written.find_first_of("?#");
        for (std::size_t i = 0; i < written.size() && i < end; ++i) {
            if (written[i] == '\\')
                written[i] = '/';
        }
        ref = SplitAddress(written);
    }
    if (!ref.HasScheme && !base.HasScheme)
        return {};

    // RFC 3986, 5.2.2, strictly: a reference with a scheme of its own stands alone.
    AddressParts target;
    if (ref.HasScheme) {
        target = ref;
        target.Path = RemoveDotSegments(ref.Path);
    } else {
        target.Scheme = base.Scheme;
        target.HasScheme = true;
        if (ref.HasAuthority) {
            target.Authority = ref.Authority;
            target.HasAuthority = true;
            target.Path = RemoveDotSegments(ref.Path);
            target.Query = ref.Query;
            target.HasQuery = ref.HasQuery;
        } else {
            target.Authority = base.Authority;
            target.HasAuthority = base.HasAuthority;
            if (ref.Path.empty()) {
                target.Path = base.Path;
                target.Query = ref.HasQuery ? ref.Query : base.Query;
                target.HasQuery = ref.HasQuery || base.HasQuery;
            } else {
                target.Path =
                    RemoveDotSegments(ref.Path.front() == '/' ? ref.Path : Merge(base, ref.Path));
                target.Query = ref.Query;
                target.HasQuery = ref.HasQuery;
            }
        }
    }
    // An http(s) address with a host always has a path, "/" at the least.
    if (target.HasAuthority && target.Path.empty() &&
        (target.Scheme == "http" || target.Scheme == "https"))
        target.Path = "/";

    // Appended piece by piece: GCC 12 sees a false overlap in "//" + authority.
    std::string result = target.Scheme;
    result += ':';
    if (target.HasAuthority) {
        result += "//";
        result += target.Authority;
    }
    result += target.Path;
    if (target.HasQuery) {
        result += '?';
        result += target.Query;
    }
    return Encoded(result);
}

std::string PercentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
            HexDigitValue(text[i + 2]) >= 0) {
            decoded +=
                static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string_view AddressPath(std::string_view address) {
    const std::size_t end = address.find_first_of("?#");
    address = address.substr(0, end);
    const std::size_t scheme = address.find(':');
    if (scheme != std::string_view::npos && address.find('/') > scheme)
        address.remove_prefix(scheme + 1);
    if (address.starts_with("//")) {
        const std::size_t slash = address.find('/', 2);
        return slash == std::string_view::npos ? std::string_view() : address.substr(slash);
    }
    return address;
}
