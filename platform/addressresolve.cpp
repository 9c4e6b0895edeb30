/*
 * Resolves a possibly relative address against a base address, following the generic URI syntax.
 * ResolveReference splits both with SplitAddress, takes each part from one or the other, cleans
 * the path with Merge and RemoveDotSegments, and has JoinAddress write the result. The Has flags
 * travel with the parts, because a part that is present but empty differs from one that is absent.
 * Nothing is decoded or validated on the way, and no state is kept between calls. IsRedirectStatus
 * stands apart and only sorts HTTP status codes.
 */
#include "addressresolve.h"

#include <algorithm>
#include <string_view>

namespace {

// Plain ASCII ranges, so the answer depends neither on the locale nor on whether char is signed.
bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Takes "." and ".." out of a path as the steps of section 5.2.4 do, a ".." above the root
// staying at the root.
std::string RemoveDotSegments(std::string_view input) {
    std::string output;
    // Cuts from the last '/' on, so "/a/b" becomes "/a". Without a '/' rfind gives npos, which min
    // turns into the size: erase then removes nothing, where npos itself would throw.
    auto dropLastSegment = [&output] { output.erase(std::min(output.rfind('/'), output.size())); };
    // Every branch shortens the input, so the loop ends. For "/a/b/../c" the output grows to
    // "/a/b", the ".." cuts it to "/a", and "/c" makes it "/a/c".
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
            // Three of the four characters go; the last '/' stays to open the next segment.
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
            // The search above starts at 1 to skip a leading '/'; from 0 it would find that one,
            // take nothing and loop forever.
            output.append(input.substr(0, end));
            input.remove_prefix(end);
        }
    }
    return output;
}

// A relative path read in the base's folder (section 5.2.3).
std::string Merge(const AddressParts& base, const std::string& path) {
    if (base.HasAuthority && base.Path.empty())
        return "/" + path;
    const std::size_t slash = base.Path.rfind('/');
    return slash == std::string::npos ? path : base.Path.substr(0, slash + 1) + path;
}

}  // namespace

AddressParts SplitAddress(std::string_view address) {
    AddressParts parts;
    // A scheme is letters, digits, '+', '-', '.' before the first ':', starting with a letter.
    std::size_t at = 0;
    if (!address.empty() && IsAlpha(address[0])) {
        std::size_t end = 1;
        while (end < address.size() &&
               (IsAlpha(address[end]) || (address[end] >= '0' && address[end] <= '9') ||
                address[end] == '+' || address[end] == '-' || address[end] == '.'))
            ++end;
        // If the run stops at anything but ':', as in "page/a:b", there is no scheme and the text
        // stays in the path.
        if (end < address.size() && address[end] == ':') {
            parts.HasScheme = true;
            for (char c : address.substr(0, end))
                parts.Scheme += Lower(c);
            at = end + 1;
        }
    }
    std::string_view rest = address.substr(at);
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        parts.HasFragment = true;
        parts.Fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        parts.HasQuery = true;
        parts.Query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        parts.HasAuthority = true;
        const std::size_t end = std::min(rest.find('/', 2), rest.size());
        parts.Authority = rest.substr(2, end - 2);
        rest = rest.substr(end);
    }
    parts.Path = rest;
    return parts;
}

std::string JoinAddress(const AddressParts& parts) {
    // Appended piece by piece: GCC 12 sees a false overlap in "//" + authority.
    std::string result;
    if (parts.HasScheme) {
        result += parts.Scheme;
        result += ':';
    }
    if (parts.HasAuthority) {
        result += "//";
        result += parts.Authority;
    }
    result += parts.Path;
    if (parts.HasQuery) {
        result += '?';
        result += parts.Query;
    }
    if (parts.HasFragment) {
        result += '#';
        result += parts.Fragment;
    }
    return result;
}

std::string ResolveReference(std::string_view base, std::string_view reference) {
    const AddressParts b = SplitAddress(base);
    const AddressParts r = SplitAddress(reference);
    // Section 5.2.2, strictly: a reference with a scheme of its own stands alone.
    AddressParts t;
    if (r.HasScheme) {
        t = r;
        t.Path = RemoveDotSegments(r.Path);
    } else {
        t.Scheme = b.Scheme;
        t.HasScheme = b.HasScheme;
        if (r.HasAuthority) {
            t.Authority = r.Authority;
            t.HasAuthority = true;
            t.Path = RemoveDotSegments(r.Path);
            t.Query = r.Query;
            t.HasQuery = r.HasQuery;
        } else {
            t.Authority = b.Authority;
            t.HasAuthority = b.HasAuthority;
            // A reference of only "?y" keeps the base's path and replaces its query; an empty one
            // keeps both.
            if (r.Path.empty()) {
                t.Path = b.Path;
                t.Query = r.HasQuery ? r.Query : b.Query;
                t.HasQuery = r.HasQuery || b.HasQuery;
            } else {
                // The empty path was handled above, so front() has a character to read.
                t.Path = RemoveDotSegments(r.Path.front() == '/' ? r.Path : Merge(b, r.Path));
                t.Query = r.Query;
                t.HasQuery = r.HasQuery;
            }
        }
    }
    // The base's fragment is never inherited, even by an empty reference.
    t.Fragment = r.Fragment;
    t.HasFragment = r.HasFragment;
    return JoinAddress(t);
}

// Other 3xx codes give false, such as 304, which reports an unchanged resource rather than a new
// address.
bool IsRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
