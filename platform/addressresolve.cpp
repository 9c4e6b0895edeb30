#include "addressresolve.h"

#include <optional>
#include <string_view>

namespace {

// An address in its five parts; a part that is absent differs from one that is empty ("?" alone
// is an empty query, and it replaces the base's).
struct Parts {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

Parts Split(std::string_view text) {
    Parts parts;
    // A scheme is what comes before the first ':', when no '/', '?' or '#' comes earlier.
    const std::size_t colon = text.find_first_of(":/?#");
    if (colon != std::string_view::npos && colon > 0 && text[colon] == ':') {
        parts.scheme = std::string(text.substr(0, colon));
        text.remove_prefix(colon + 1);
    }
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(text.substr(hash + 1));
        text = text.substr(0, hash);
    }
    if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
        parts.query = std::string(text.substr(question + 1));
        text = text.substr(0, question);
    }
    if (text.starts_with("//")) {
        const std::size_t end = std::min(text.find('/', 2), text.size());
        parts.authority = std::string(text.substr(2, end - 2));
        text.remove_prefix(end);
    }
    parts.path = std::string(text);
    return parts;
}

// Takes "." and ".." out of a path as the steps of section 5.2.4 do, a ".." above the root
// staying at the root.
std::string RemoveDotSegments(std::string_view input) {
    std::string output;
    auto dropLastSegment = [&output] { output.erase(std::min(output.rfind('/'), output.size())); };
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./")) {
            input.remove_prefix(2);
        } else if (input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../")) {
            input.remove_prefix(3);
            dropLastSegment();
        } else if (input == "/..") {
            input = "/";
            dropLastSegment();
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            // The first segment, with its leading '/' if any, up to the next '/'.
            const std::size_t end = std::min(input.find('/', 1), input.size());
            output.append(input.substr(0, end));
            input.remove_prefix(end);
        }
    }
    return output;
}

// A relative path read in the base's folder (section 5.2.3).
std::string Merge(const Parts& base, const std::string& path) {
    if (base.authority && base.path.empty())
        return "/" + path;
    const std::size_t slash = base.path.rfind('/');
    return slash == std::string::npos ? path : base.path.substr(0, slash + 1) + path;
}

}  // namespace

std::string ResolveReference(const std::string& base, const std::string& reference) {
    const Parts b = Split(base);
    const Parts r = Split(reference);
    Parts t;
    if (r.scheme) {
        t.scheme = r.scheme;
        t.authority = r.authority;
        t.path = RemoveDotSegments(r.path);
        t.query = r.query;
    } else {
        if (r.authority) {
            t.authority = r.authority;
            t.path = RemoveDotSegments(r.path);
            t.query = r.query;
        } else {
            if (r.path.empty()) {
                t.path = b.path;
                t.query = r.query ? r.query : b.query;
            } else {
                t.path = RemoveDotSegments(r.path.starts_with('/') ? r.path : Merge(b, r.path));
                t.query = r.query;
            }
            t.authority = b.authority;
        }
        t.scheme = b.scheme;
    }
    t.fragment = r.fragment;

    std::string result;
    if (t.scheme)
        result += *t.scheme + ":";
    if (t.authority)
        result += "//" + *t.authority;
    result += t.path;
    if (t.query)
        result += "?" + *t.query;
    if (t.fragment)
        result += "#" + *t.fragment;
    return result;
}

bool IsRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
