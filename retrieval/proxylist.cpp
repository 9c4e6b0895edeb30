#include "proxylist.h"

#include <charconv>

#include "systemproxy.h"

int StrToIntDef(const std::string& text, int defaultValue) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && *begin == '-')
            return defaultValue;  // "+-5" is no number
    }
    int value = 0;
    const auto [last, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || last != end || begin == end)
        return defaultValue;
    return value;
}

void ProxyForScheme(const std::string& proxyList, const std::string& scheme, std::string& host,
                    int& port) {
    host.clear();
    port = 0;
    if (proxyList.empty())
        return;
    std::string rest = proxyList;
    const std::string key = scheme + "=";
    const auto keyAt = rest.find(key);
    if (keyAt != std::string::npos) {
        rest.erase(0, keyAt + key.size());
        const auto semicolon = rest.find(';');
        if (semicolon != std::string::npos)
            rest.erase(semicolon);
    } else if (rest.find('=') != std::string::npos) {
        // A per-protocol list without an entry for this scheme: connect directly rather than
        // through a "host" cut out of another protocol's entry.
        return;
    }
    const auto colon = rest.find(':');
    if (colon == std::string::npos)
        return;
    port = StrToIntDef(rest.substr(colon + 1), 0);
    host = rest.substr(0, colon);
}

std::string SystemProxyList() {
    InternetProxyInfo info;
    if (!QueryInternetProxy(info) || info.AccessType != INTERNET_OPEN_TYPE_PROXY)
        return {};
    return info.ProxyList;
}

void SystemProxyFor(const std::string& scheme, std::string& host, int& port) {
    ProxyForScheme(SystemProxyList(), scheme, host, port);
}
