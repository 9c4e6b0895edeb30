#include "replylength.h"

#include <limits>

std::int64_t ReplyLength(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' ||
                              value.back() == '\n'))
        value.remove_suffix(1);
    if (value.empty())
        return -1;
    constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
    std::int64_t length = 0;
    bool tooLarge = false;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return -1;
        const int digit = c - '0';
        if (length > (Largest - digit) / 10)
            tooLarge = true;
        else
            length = length * 10 + digit;
    }
    return tooLarge ? ReplyLengthTooLarge : length;
}
