// The proxy variables come from whoever started the program, and the proxy list they are
// rendered into is cut apart again to pick the HTTP proxy. Both halves must agree for every
// value, and the rendering must never hand credentials or paths on to the HTTP client.
//
// Input: an environment block as in /proc/<pid>/environ, "NAME=value" entries separated by
// zero bytes; a later entry for a name replaces an earlier one. The same bytes are also cut
// apart directly as a system proxy list ("http=h:p;ftp=h:p" or "h:p").

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "proxylist.h"
#include "proxyvariables.h"
#include "systemproxy.h"

using fuzzing::Contains;

namespace {

constexpr const char* Schemes[] = {"http", "https", "ftp"};

bool IsDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The decimal value of an optionally signed digit string, if it fits in 32 bits.
std::optional<int> DecimalValue(std::string_view sign, std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    if (digits.size() > 10)
        return std::nullopt;
    long long value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    if (sign == "-")
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

void CheckStrToIntDef(const std::string& text) {
    const int first = StrToIntDef(text, 7);
    const int second = StrToIntDef(text, -7);
    const bool parsed = first != 7 || second != -7;
    if (parsed)
        FUZZ_CHECK(first == second, "the result of a parse depends on the default");

    // What the header promises: an optionally signed decimal that fits is always taken.
    std::string_view sign, digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        sign = digits.substr(0, 1);
        digits.remove_prefix(1);
    }
    if (IsDigits(digits)) {
        const auto value = DecimalValue(sign, digits);
        FUZZ_CHECK(parsed == value.has_value(), "a 32-bit decimal is refused or an overflow taken");
        if (value)
            FUZZ_CHECK(first == *value, "a decimal is read as another number");
        return;
    }
    // Nothing else parses, "+-5" included.
    FUZZ_CHECK(!parsed, "StrToIntDef takes text that is no decimal number");
}

struct Proxy {
    std::string host;
    int port = 0;
    bool operator==(const Proxy&) const = default;
};

Proxy Pick(const std::string& list, const std::string& scheme) {
    Proxy proxy{"stale", -1};
    ProxyForScheme(list, scheme, proxy.host, proxy.port);
    Proxy again{"other stale", 12345};
    ProxyForScheme(list, scheme, again.host, again.port);
    FUZZ_CHECK(proxy == again, "ProxyForScheme keeps something of what its outputs held");
    return proxy;
}

// An IPv6 address as a list writes it between brackets: hex digits, dots and at least one colon.
bool IsIpv6Literal(std::string_view text) {
    return text.find(':') != std::string_view::npos &&
           text.find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos;
}

constexpr int HttpPort = 80;

// One entry the way ProxyForScheme is meant to read it: "[v6]:port" or "[v6]" gives the address
// without brackets; anything else splits at the first colon; no colon at all names a host on
// port 80.
Proxy SplitHostPort(std::string_view entry) {
    if (!entry.empty() && entry.front() == '[') {
        const auto close = entry.find(']');
        if (close == std::string_view::npos)
            return {};
        const std::string_view address = entry.substr(1, close - 1);
        const std::string_view rest = entry.substr(close + 1);
        if (!IsIpv6Literal(address) || (!rest.empty() && rest.front() != ':'))
            return {};
        return {std::string(address),
                rest.empty() ? HttpPort : StrToIntDef(std::string(rest.substr(1)), 0)};
    }
    const auto colon = entry.find(':');
    if (colon == std::string_view::npos)
        return entry.empty() ? Proxy{} : Proxy{std::string(entry), HttpPort};
    return {std::string(entry.substr(0, colon)),
            StrToIntDef(std::string(entry.substr(colon + 1)), 0)};
}

// A host may hold colons only as an IPv6 literal that the text wrote in brackets.
bool ColonsOnlyInBrackets(const Proxy& proxy, std::string_view text) {
    return !Contains(proxy.host, ":") || Contains(text, "[" + proxy.host + "]");
}

// Strict: what "no usable proxy gives empty and 0" demands of any answer.
void CheckUsable(const Proxy& proxy) {
    if (!fuzzing::Strict() || proxy.port == 0)
        return;
    FUZZ_CHECK(proxy.port > 0 && proxy.port <= 65535, "a port outside 1..65535 is handed on");
    FUZZ_CHECK(!proxy.host.empty(), "a port without a host is handed on");
}

void CheckRawList(const std::string& list) {
    for (const char* scheme : {"http", "https", "ftp", "socks"}) {
        const Proxy proxy = Pick(list, scheme);
        FUZZ_CHECK(ColonsOnlyInBrackets(proxy, list), "the host keeps a colon");
        FUZZ_CHECK(proxy.host.empty() || Contains(list, proxy.host), "the host is not in the list");
        // Without any colon there is no port to read: a host gets HTTP's own.
        if (!Contains(list, ":"))
            FUZZ_CHECK(proxy.port == (proxy.host.empty() ? 0 : HttpPort),
                       "a host named without a port is not on port 80");
        const std::string key = std::string(scheme) + "=";
        if (Contains(list, "=")) {
            if (!Contains(list, key))
                FUZZ_CHECK(proxy == Proxy{}, "a proxy taken from another protocol's entry");
        } else {
            FUZZ_CHECK(proxy == SplitHostPort(list), "the one-for-all form is misread");
        }
        CheckUsable(proxy);
        if (fuzzing::Strict() && Contains(list, "=")) {
            // Only a whole entry names the scheme; "xhttp=" is some other protocol's.
            Proxy expected;
            std::string_view rest = list;
            while (true) {
                const auto semicolon = rest.find(';');
                const std::string_view entry = rest.substr(0, semicolon);
                if (entry.substr(0, key.size()) == key) {
                    expected = SplitHostPort(entry.substr(key.size()));
                    break;
                }
                if (semicolon == std::string_view::npos)
                    break;
                rest.remove_prefix(semicolon + 1);
            }
            FUZZ_CHECK(proxy == expected, "the entry picked is not the one named for the scheme");
        }
    }
}

using Environment = std::map<std::string, std::string>;

Environment ParseEnvironment(std::string_view block) {
    Environment environment;
    while (!block.empty()) {
        const auto zero = block.find('\0');
        const std::string_view entry = block.substr(0, zero);
        const auto equals = entry.find('=');
        if (equals != std::string_view::npos && equals > 0)
            environment[std::string(entry.substr(0, equals))] =
                std::string(entry.substr(equals + 1));
        if (zero == std::string_view::npos)
            break;
        block.remove_prefix(zero + 1);
    }
    return environment;
}

// The value getenv would give for a proxy variable: lower case first, an empty one as unset.
std::optional<std::string> Lookup(const Environment& environment, const std::string& lowerName) {
    std::string upperName;
    for (char c : lowerName)
        upperName += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    for (const std::string& name : {lowerName, upperName}) {
        const auto it = environment.find(name);
        if (it != environment.end() && !it->second.empty())
            return it->second;
    }
    return std::nullopt;
}

// The scheme a value names before its "://", in lower case; empty when it names none.
std::string SchemeOf(std::string_view value) {
    const auto scheme = value.find("://");
    if (scheme == std::string_view::npos ||
        value.substr(0, scheme).find('/') != std::string_view::npos)
        return {};
    std::string name(value.substr(0, scheme));
    for (char& c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return name;
}

// The "host[:port]" of a value written as a plain URL, [scheme://][user[:password]@]host[:port]
// [/path], the host a name or a bracketed IPv6 literal, with nothing in it that the list form
// uses as punctuation and no blank; nullopt for any other value, whose reading the header leaves
// open.
std::optional<std::string> PlainHostPort(std::string_view value) {
    const auto scheme = value.find("://");
    if (scheme != std::string_view::npos) {
        const std::string_view name = value.substr(0, scheme);
        if (name.empty() || name.find_first_of("/@:;=") != std::string_view::npos)
            return std::nullopt;
        // Only an HTTP proxy is one for us: any other scheme is not a plain value.
        if (SchemeOf(value) != "http")
            return std::nullopt;
        value.remove_prefix(scheme + 3);
    }
    value = value.substr(0, value.find('/'));
    const auto at = value.find('@');
    if (at != std::string_view::npos) {
        if (value.find('@', at + 1) != std::string_view::npos)
            return std::nullopt;
        value.remove_prefix(at + 1);
    }
    // Blanks, like the list's own punctuation, make the rendering drop the value.
    if (value.empty() || value.find_first_of(";=@ \t") != std::string_view::npos)
        return std::nullopt;
    std::string_view port;
    if (value.front() == '[') {
        const auto close = value.find(']');
        if (close == std::string_view::npos || !IsIpv6Literal(value.substr(1, close - 1)))
            return std::nullopt;
        port = value.substr(close + 1);
        if (!port.empty() && port.front() != ':')
            return std::nullopt;
    } else {
        if (value.find_first_of("[]") != std::string_view::npos)
            return std::nullopt;
        const auto colon = value.find(':');
        if (colon == 0)
            return std::nullopt;
        if (colon != std::string_view::npos)
            port = value.substr(colon);
    }
    // One colon at most before the port, none after it.
    if (!port.empty() &&
        (port.size() == 1 || port.find_first_of(":[]", 1) != std::string_view::npos))
        return std::nullopt;
    return std::string(value);
}

// A value read as a URL should be: a scheme counts only before the first slash, then the path
// goes, then the credentials.
std::string UrlEntry(std::string value) {
    const auto scheme = value.find("://");
    if (scheme != std::string::npos && value.find('/') > scheme)
        value.erase(0, scheme + 3);
    value = value.substr(0, value.find('/'));
    const auto at = value.rfind('@');
    if (at != std::string::npos)
        value.erase(0, at + 1);
    return value;
}

void CheckEnvironment(const Environment& environment) {
    std::vector<std::string> asked;
    const std::string list = RenderProxyEnvironment([&](const char* name) -> const char* {
        asked.emplace_back(name);
        const auto it = environment.find(name);
        return it == environment.end() ? nullptr : it->second.c_str();
    });
    for (const std::string& name : asked) {
        bool known = false;
        for (const ProxyVariable& variable : ProxyVariables)
            known = known || name == variable.LowerCase || name == variable.UpperCase;
        FUZZ_CHECK(known, "the rendering reads a variable that is no proxy variable");
    }

    FUZZ_CHECK(!Contains(list, "/"), "a path or scheme reaches the proxy list");
    FUZZ_CHECK(!Contains(list, "@"), "credentials reach the proxy list");
    bool anySet = false;
    for (const ProxyVariable& variable : ProxyVariables) {
        for (const char* name : {variable.LowerCase, variable.UpperCase}) {
            const auto it = environment.find(name);
            anySet = anySet || (it != environment.end() && !it->second.empty());
        }
    }
    if (!anySet)
        FUZZ_CHECK(list.empty(), "a proxy list without any proxy variable");

    // A SOCKS or TLS proxy would be spoken to in plain HTTP: when every value that is set names
    // such a scheme, there is no proxy at all.
    bool onlyForeignSchemes = anySet;
    for (const ProxyVariable& variable : ProxyVariables) {
        for (const char* name : {variable.LowerCase, variable.UpperCase}) {
            const auto it = environment.find(name);
            if (it == environment.end() || it->second.empty())
                continue;
            const std::string scheme = SchemeOf(it->second);
            onlyForeignSchemes = onlyForeignSchemes && !scheme.empty() && scheme != "http";
        }
    }
    if (onlyForeignSchemes)
        FUZZ_CHECK(list.empty(), "a proxy that does not speak HTTP is used as one");

    // What each scheme should end up with, by the header's rules.
    std::map<std::string, std::optional<std::string>> value;
    for (const char* scheme : Schemes)
        value[scheme] = Lookup(environment, std::string(scheme) + "_proxy");
    const auto all = Lookup(environment, "all_proxy");

    bool plain = true;
    for (const auto& [scheme, v] : value)
        plain = plain && (!v || PlainHostPort(*v));
    plain = plain && (!all || PlainHostPort(*all));
    if (plain) {
        std::string expected;
        bool anyOwn = false;
        for (const char* scheme : Schemes) {
            const auto& own = value[scheme];
            anyOwn = anyOwn || own.has_value();
            const auto entry =
                own ? PlainHostPort(*own) : (all ? PlainHostPort(*all) : std::nullopt);
            if (!entry)
                continue;
            if (!expected.empty())
                expected += ';';
            expected += std::string(scheme) + "=" + *entry;
        }
        if (!anyOwn)
            expected = all ? *PlainHostPort(*all) : std::string();
        FUZZ_CHECK(list == expected, "the proxy list is not the one the variables describe");
    }

    for (const char* scheme : Schemes) {
        const Proxy proxy = Pick(list, scheme);
        FUZZ_CHECK(!Contains(proxy.host, "/") && !Contains(proxy.host, "@") &&
                       ColonsOnlyInBrackets(proxy, list),
                   "the proxy host carries a path, credentials or a port");
        const auto& own = value[scheme];
        if (plain) {
            const auto entry =
                own ? PlainHostPort(*own) : (all ? PlainHostPort(*all) : std::nullopt);
            FUZZ_CHECK(proxy == (entry ? SplitHostPort(*entry) : Proxy{}),
                       "the scheme's proxy is not the one its variable names");
        }
        CheckUsable(proxy);
        // Each scheme is served from its own variable or from all_proxy, read the way a URL
        // reads: nothing of another scheme's value, nothing after a path.
        const std::string ownEntry = own ? UrlEntry(*own) : std::string();
        const std::string allEntry = all ? UrlEntry(*all) : std::string();
        const std::string entry = ownEntry.empty() ? allEntry : ownEntry;
        const auto servedFrom = [&proxy](const std::string& from) {
            return from.compare(0, proxy.host.size() + 1, proxy.host + ":") == 0 ||
                   from == proxy.host ||
                   from.compare(0, proxy.host.size() + 2, "[" + proxy.host + "]") == 0;
        };
        if (proxy.port != 0 || !proxy.host.empty()) {
            FUZZ_CHECK(servedFrom(ownEntry) || servedFrom(allEntry),
                       "a scheme's proxy is neither its own variable's nor all_proxy's");
            // all_proxy only fills in for a scheme without a value of its own.
            if (fuzzing::Strict())
                FUZZ_CHECK(servedFrom(entry),
                           "a scheme's proxy is not the host:port its own variable names");
        }
        // A plain value decides its scheme's proxy whatever the other variables hold: its host
        // and port, port 80 when it writes none, and a bracketed IPv6 literal is a usable proxy
        // too, its address without the brackets.
        const std::optional<std::string>& used = own ? own : all;
        if (used && PlainHostPort(*used))
            FUZZ_CHECK(proxy == SplitHostPort(*PlainHostPort(*used)),
                       "a plain value (a host without a port, an IPv6 literal) is misread");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    CheckEnvironment(ParseEnvironment(input));
    CheckRawList(input);

    CheckStrToIntDef(input);
    // Ports come from after the first colon; give StrToIntDef that text on its own as well.
    const auto colon = input.find(':');
    if (colon != std::string::npos)
        CheckStrToIntDef(input.substr(
            colon + 1, input.find_first_of(std::string_view(";\0/", 3), colon + 1) - colon - 1));
    if (size >= 4) {
        std::int32_t number;
        std::memcpy(&number, data, sizeof number);
        const std::string text = std::to_string(number);
        FUZZ_CHECK(StrToIntDef(text, number == 0 ? 1 : 0) == number, "a number does not read back");
        if (number >= 0)
            FUZZ_CHECK(StrToIntDef("+" + text, number == 0 ? 1 : 0) == number, "\"+n\" misread");
    }
    return 0;
}
