#include "systemproxy.h"

#include "addressscheme.h"

#include <cstdlib>

#include "proxyvariables.h"

#ifdef _WIN32
#include <windows.h>
#include <wininet.h>

#include <memory>
#endif

namespace {

std::string HostAndPort(std::string value) {
    const std::string scheme = AddressScheme(value);
    if (!scheme.empty()) {
        // Every entry of the list form names a proxy that speaks HTTP. A SOCKS or TLS proxy
        // written there would be spoken to in plain HTTP and fail in confusing ways, so such
        // a value is no proxy for us at all.
        if (scheme != "http")
            return {};
        value.erase(0, scheme.size() + 3);
    }
    const auto slash = value.find('/');
    if (slash != std::string::npos)
        value.erase(slash);
    const auto at = value.rfind('@');
    if (at != std::string::npos)
        value.erase(0, at + 1);
    // The list form separates entries with ';' and names them with '=': a value carrying
    // either would smuggle in an entry for another protocol.
    if (value.find_first_of(";= \t") != std::string::npos)
        return {};
    return value;
}

std::string Variable(const EnvironmentLookup& lookup, const ProxyVariable& variable) {
    for (const char* name : {variable.LowerCase, variable.UpperCase}) {
        const char* value = lookup(name);
        if (value && *value)
            return HostAndPort(value);
    }
    return {};
}

}  // namespace

std::string RenderProxyEnvironment(const EnvironmentLookup& lookup) {
    std::string all;
    for (const ProxyVariable& variable : ProxyVariables) {
        if (variable.Scheme == AllSchemes)
            all = Variable(lookup, variable);
    }
    std::string list;
    bool anyScheme = false;
    for (const ProxyVariable& variable : ProxyVariables) {
        if (variable.Scheme == AllSchemes)
            continue;
        std::string entry = Variable(lookup, variable);
        if (entry.empty()) {
            entry = all;
        } else {
            anyScheme = true;
        }
        if (entry.empty())
            continue;
        if (!list.empty())
            list += ';';
        list += std::string(variable.Scheme) + "=" + entry;
    }
    // Only all_proxy set: one proxy for every protocol, which the list form writes bare.
    return anyScheme ? list : all;
}

#ifdef _WIN32

bool QueryInternetProxy(InternetProxyInfo& info) {
    // The record comes with the proxy list and the bypass list behind it in one buffer. A
    // bypass list set by a company's policy can run to many kilobytes, so a buffer too small is
    // asked for again at the size the call reports; the setting can grow in between, hence a
    // few rounds rather than one.
    DWORD capacity = 4096;
    for (int round = 0; round < 4; ++round) {
        auto buffer = std::make_unique<unsigned char[]>(capacity);
        DWORD size = capacity;
        if (InternetQueryOptionA(nullptr, INTERNET_OPTION_PROXY, buffer.get(), &size)) {
            const auto* record = reinterpret_cast<const INTERNET_PROXY_INFO*>(buffer.get());
            info.AccessType = record->dwAccessType;
            info.ProxyList =
                record->lpszProxy ? reinterpret_cast<const char*>(record->lpszProxy) : "";
            return true;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= capacity)
            return false;
        capacity = size;
    }
    return false;
}

#else

bool QueryInternetProxy(InternetProxyInfo& info) {
    info.ProxyList = RenderProxyEnvironment([](const char* name) { return std::getenv(name); });
    info.AccessType = info.ProxyList.empty() ? INTERNET_OPEN_TYPE_DIRECT : INTERNET_OPEN_TYPE_PROXY;
    return true;
}

#endif
