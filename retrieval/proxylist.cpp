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

namespace {

// A proxy named without a port listens where HTTP does, as other programs read such a setting.
constexpr int DefaultProxyPort = 80;

bool IsIpv6Literal(const std::string& text) {
    return text.find(':') != std::string::npos &&
           text.find_first_not_of("0123456789abcdefABCDEF:.") == std::string::npos;
}

// One entry: "host:port", "host", "[v6]:port" or "[v6]". An IPv6 literal loses its brackets
// here, since the colons inside them are not the port's; the client puts them back. A port that
// is not a number gives port 0, which means no proxy.
void SplitEntry(const std::string& entry, std::string& host, int& port) {
    if (!entry.empty() && entry.front() == '[') {
        const auto close = entry.find(']');
        if (close == std::string::npos)
            return;
        const std::string address = entry.substr(1, close - 1);
        const std::string rest = entry.substr(close + 1);
        if (!IsIpv6Literal(address) || (!rest.empty() && rest.front() != ':'))
            return;
        host = address;
        port = rest.empty() ? DefaultProxyPort : StrToIntDef(rest.substr(1), 0);
        return;
    }
    const auto colon = entry.find(':');
    if (colon == std::string::npos) {
        if (!entry.empty()) {
            host = entry;
            port = DefaultProxyPort;
        }
        return;
    }
    port = StrToIntDef(entry.substr(colon + 1), 0);
    host = entry.substr(0, colon);
}

}  // namespace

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
    SplitEntry(rest, host, port);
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
