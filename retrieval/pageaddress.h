#pragma once

#include <string>
#include <string_view>

#include "addressresolve.h"

// Addresses as a page writes them, made into the absolute addresses a request is sent to, by the
// same reading of RFC 3986 (section 5.2) that the HTTP clients follow redirects with; pure, no
// I/O.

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
