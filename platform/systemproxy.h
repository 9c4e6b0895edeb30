#pragma once

#include <functional>
#include <string>

// The system's Internet proxy setting in the shape the Windows proxy query gives it:
// an access type and a proxy list such as "http=host:port;https=host:port" or "host:port".

#ifdef _WIN32
#include <windows.h>
#include <wininet.h>  // INTERNET_OPEN_TYPE_*
#else
constexpr unsigned long INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr unsigned long INTERNET_OPEN_TYPE_PROXY = 3;
#endif

struct InternetProxyInfo {
    unsigned long AccessType = INTERNET_OPEN_TYPE_DIRECT;
    std::string ProxyList;  // the bypass list is never used, so it is not kept
};

// False when the system cannot be asked. On Windows this is the real proxy query; elsewhere
// the desktop convention of the *_proxy environment variables (see RenderProxyEnvironment).
bool QueryInternetProxy(InternetProxyInfo& info);

// The proxy variables (http_proxy, https_proxy, ftp_proxy, all_proxy, lower case first, then
// upper case) rendered as a proxy list: "http=host:port;https=host:port;ftp=host:port" (all_proxy
// filling the schemes that have no variable of their own), or "host:port" when only all_proxy
// is set. Values lose their "http://" prefix, credentials and path, since the list form has no
// room for them; a value naming another scheme is dropped. Empty when no variable is set.
using EnvironmentLookup = std::function<const char*(const char* name)>;
std::string RenderProxyEnvironment(const EnvironmentLookup& lookup);
