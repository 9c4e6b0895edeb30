#include "pageaddress.h"

namespace {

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

std::string ResolveAddress(std::string_view baseAddress, std::string_view reference) {
    const std::string base = Cleaned(baseAddress);
    std::string written = Cleaned(reference);
    const AddressParts baseParts = SplitAddress(base);
    const AddressParts ref = SplitAddress(written);
    if (!ref.HasScheme && !baseParts.HasScheme)
        return {};
    // Browsers read a backslash as a slash in the addresses of the web's own schemes.
    const std::string& scheme = ref.HasScheme ? ref.Scheme : baseParts.Scheme;
    if (scheme == "http" || scheme == "https") {
        const std::size_t end = written.find_first_of("?#");
        for (std::size_t i = 0; i < written.size() && i < end; ++i) {
            if (written[i] == '\\')
                written[i] = '/';
        }
    }

    AddressParts target = SplitAddress(ResolveReference(base, written));
    target.HasFragment = false;  // never sent
    target.Fragment.clear();
    // An http(s) address with a host always has a path, "/" at the least.
    if (target.HasAuthority && target.Path.empty() &&
        (target.Scheme == "http" || target.Scheme == "https"))
        target.Path += '/';  // not = "/": GCC 12 sees a false overlap in that assignment
    return Encoded(JoinAddress(target));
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
