#pragma once

#include <string>
#include <string_view>

// The parts of an absolute or relative address (RFC 3986, section 3); each "has" flag tells an
// empty part from a missing one ("http://h/?" has an empty query, "http://h/" none). The scheme
// is lower case, without its ':'.
struct AddressParts {
    std::string Scheme;
    std::string Authority;
    std::string Path;
    std::string Query;
    std::string Fragment;
    bool HasScheme = false, HasAuthority = false, HasQuery = false, HasFragment = false;
};

AddressParts SplitAddress(std::string_view address);
std::string JoinAddress(const AddressParts& parts);

// Where a reference leads: a Location or an address a page writes, whatever its form (a whole
// address, one without its scheme, a path, a query or fragment alone, dot segments, nothing at
// all), read against the address it came from as RFC 3986 (section 5.2) reads a reference
// against its base. Both HTTP clients follow redirects through it, so a hop leads to the same
// address on either; the page reader resolves what a page names with it too.
std::string ResolveReference(std::string_view base, std::string_view reference);

// The statuses whose Location a client follows.
bool IsRedirectStatus(long status);
