#pragma once

#include <string>

// Where a redirect leads: a Location, whatever its form (a whole address, one without its
// scheme, a path, a query or fragment alone, dot segments, nothing at all), read against the
// address it came from as RFC 3986 (section 5.2) reads a reference against its base. Both HTTP
// clients follow redirects through it, so a hop leads to the same address on either.
std::string ResolveReference(const std::string& base, const std::string& reference);

// The statuses whose Location a client follows.
bool IsRedirectStatus(long status);
