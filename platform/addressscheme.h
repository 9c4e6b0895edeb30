#pragma once

#include <string>
#include <string_view>

// The scheme an address or a proxy value names before its "://", in lower case; empty when it
// names none. Only a scheme in front counts: a "://" after the first "/" belongs to the path.
std::string AddressScheme(std::string_view address);
