#include "transfer_options.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace bench {

namespace {

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> items;
    std::size_t at = 0;
    while (at <= list.size()) {
        auto comma = list.find(',', at);
        if (comma == std::string::npos)
            comma = list.size();
        if (comma > at)
            items.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    return items;
}

}  // namespace

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

std::uint64_t ParseSize(std::string_view text) {
    std::uint64_t unit = 1;
    if (!text.empty() && (text.back() == 'G' || text.back() == 'M' || text.back() == 'K')) {
        unit = text.back() == 'G' ? GiB : text.back() == 'M' ? MiB : 1024;
        text.remove_suffix(1);
    }
    const std::string digits(text);
    char* end = nullptr;
    const unsigned long long value = std::strtoull(digits.c_str(), &end, 10);
    if (digits.empty() || *end != '\0')
        Fail("not a size: " + digits);
    return value * unit;
}

std::string SizeName(std::uint64_t bytes) {
    char text[32];
    if (bytes >= GiB && bytes % GiB == 0)
        std::snprintf(text, sizeof text, "%llu GiB", static_cast<unsigned long long>(bytes / GiB));
    else if (bytes >= MiB)
        std::snprintf(text, sizeof text, "%llu MiB", static_cast<unsigned long long>(bytes / MiB));
    else
        std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    return text;
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--dir") {
            options.dir = value();
        } else if (arg == "--sizes") {
            options.sizes.clear();
            for (const auto& s : Split(value()))
                options.sizes.push_back(ParseSize(s));
        } else if (arg == "--forms") {
            options.forms = Split(value());
            for (const auto& f : options.forms) {
                if (f != "length" && f != "chunked")
                    Fail("unknown form " + f);
            }
        } else if (arg == "--pairs") {
            options.pairs = std::stoi(value());
        } else if (arg == "--chunked-max") {
            options.chunkedMax = ParseSize(value());
        } else if (arg == "--engine") {
            options.engine = value();
        } else if (arg == "--engine-runs") {
            options.engineRuns = std::stoi(value());
        } else if (arg == "--replace-runs") {
            options.replaceRuns = std::stoi(value());
        } else if (arg == "--candidate") {
            options.candidate = std::filesystem::absolute(value()).string();
        } else if (arg == "--log") {
            options.log = value();
        } else {
            Fail("unknown option " + arg);
        }
    }
    if (options.dir.empty())
        Fail("--dir is required");
    return options;
}

int PairsFor(std::uint64_t size, const Options& options) {
    if (options.pairs > 0)
        return options.pairs;
    // Small transfers are short and noisy: more pairs for the same few seconds.
    if (size <= 16 * MiB)
        return 15;
    if (size <= 256 * MiB)
        return 9;
    if (size <= GiB)
        return 7;
    return 5;
}

}  // namespace bench
