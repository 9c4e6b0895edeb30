#pragma once

#include <string>
#include <string_view>

// Addresses as a page writes them, made into the absolute addresses a request is sent to. The
// page reader's own small resolver (RFC 3986, section 5.2); pure, no I/O.

// The parts of an absolute or relative address; each "has" flag tells an empty part from a
// missing one ("http://h/?" has an empty query, "http://h/" none).
struct AddressParts {
    std::string Scheme;  // lower case, without the ':'
    std::string Authority;
    std::string Path;
    std::string Query;
    std::string Fragment;
    bool HasScheme = false, HasAuthority = false, HasQuery = false, HasFragment = false;
};

AddressParts SplitAddress(std::string_view address);

// The reference resolved against the base, fragment dropped (it is never sent), as the
// request would carry it: blanks, control bytes and bytes past ASCII percent-encoded. The
// reference is taken as pages write it: blanks around it ignored, tabs and line breaks inside
// it dropped, backslashes in an http(s) address read as slashes. Empty when the base is not
// absolute and the reference is not either.
std::string ResolveAddress(std::string_view base, std::string_view reference);

// The value of a hex digit, or -1.
int HexDigitValue(char c);

// "%XX" sequences turned back into their bytes; a '%' not followed by two hex digits stays.
std::string PercentDecode(std::string_view text);

// The path of an absolute address, without query or fragment.
std::string_view AddressPath(std::string_view address);
