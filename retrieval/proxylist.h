#pragma once

#include <string>

// Delphi's StrToIntDef: the whole text as a decimal 32-bit integer, else the default.
int StrToIntDef(const std::string& text, int defaultValue);

// Picks the proxy for one scheme out of a system proxy list ("http=h:p;ftp=h:p" or "h:p").
// Host and port stay empty and 0 when the list names no usable proxy for it.
void ProxyForScheme(const std::string& proxyList, const std::string& scheme, std::string& host,
                    int& port);
