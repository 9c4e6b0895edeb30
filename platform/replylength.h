#pragma once

#include <cstdint>
#include <string_view>

// A reply's Content-Length as both HTTP clients read it: the length; -1 when the value is no
// plain number (the body then runs to the connection's end); ReplyLengthTooLarge when it is a
// number past what a 64-bit count can hold, which a client refuses rather than let it wrap.
constexpr std::int64_t ReplyLengthTooLarge = -2;
std::int64_t ReplyLength(std::string_view value);
