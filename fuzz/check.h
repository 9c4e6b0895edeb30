#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// A broken invariant must end the run the way a sanitizer does, so libFuzzer keeps the input
// as a crash artifact; a plain assert would vanish under NDEBUG.
#define FUZZ_CHECK(condition, what)                                                             \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "INVARIANT BROKEN at %s:%d: %s\n  (%s)\n", __FILE__, __LINE__, \
                         what, #condition);                                                     \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

namespace fuzzing {

// Some checks hold the code to what its header comments promise where it currently falls
// short; they stay off by default so the everyday run reports only new breakage.
inline bool Strict() {
    static const bool strict = [] {
        const char* value = std::getenv("MOSSGRAB_FUZZ_STRICT");
        return value && *value && std::string_view(value) != "0";
    }();
    return strict;
}

inline bool Contains(std::string_view text, std::string_view piece) {
    return text.find(piece) != std::string_view::npos;
}

}  // namespace fuzzing
