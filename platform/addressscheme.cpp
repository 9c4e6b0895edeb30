#include "addressscheme.h"

std::string AddressScheme(std::string_view address) {
    const auto end = address.find("://");
    if (end == std::string_view::npos || address.substr(0, end).find('/') != std::string_view::npos)
        return {};
    std::string scheme(address.substr(0, end));
    for (char& c : scheme)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return scheme;
}

const char* AddressRefusal(const std::string& address) {
    const std::string scheme = AddressScheme(address);
    if (scheme != "http" && scheme != "https")
        return "not an http or https address";
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7f)
            return "the address contains blanks or control characters";
    }
    return nullptr;
}
