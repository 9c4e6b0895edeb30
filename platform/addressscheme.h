#pragma once

#include <string>
#include <string_view>

// The scheme an address or a proxy value names before its "://", in lower case; empty when it
// names none. Only a scheme in front counts: a "://" after the first "/" belongs to the path.
std::string AddressScheme(std::string_view address);

// Why an HTTP client refuses an address before looking anything up, or nullptr when it may go
// out: it must name http or https (without a scheme a dropped page title would be taken for a
// host name) and hold no blank or control byte (which could smuggle headers into the request).
const char* AddressRefusal(const std::string& address);
