#pragma once

#include <string>

// Delphi's StrToIntDef: the whole text as a decimal 32-bit integer, else the default.
int StrToIntDef(const std::string& text, int defaultValue);

// Picks the proxy for one scheme out of a system proxy list ("http=h:p;ftp=h:p" or "h:p").
// An entry without a port means port 80; an IPv6 literal ("[::1]:3128") gives its address
// without the brackets. Host and port stay empty and 0 when the list names no usable proxy.
void ProxyForScheme(const std::string& proxyList, const std::string& scheme, std::string& host,
                    int& port);

// The system's proxy list when the system is set to use a proxy; empty for direct access, a
// preconfigured setting or a failed query. The bypass list is not used.
std::string SystemProxyList();

// The proxy the system names for scheme: ProxyForScheme over SystemProxyList.
void SystemProxyFor(const std::string& scheme, std::string& host, int& port);
