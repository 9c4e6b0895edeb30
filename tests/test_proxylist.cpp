/*
 * Checks how an HTTP proxy is chosen in two steps: RenderProxyEnvironment turns proxy variables
 * into one list string, and ProxyForScheme reads the host and port for a scheme out of such a
 * list. Each step has its own table of rows, and a last table chains them, so the form one writes
 * must be a form the other reads. The variables reach the renderer through a lookup function the
 * tests supply, so a row need not touch the process's real environment. StrToIntDef, the strict
 * number parser, is checked on its own.
 */
#include <gtest/gtest.h>

#include <map>

#include "proxylist.h"
#include "systemproxy.h"

namespace {

// One list and the answer expected for "http". A port of 0 stands for no proxy, and the row's host
// is then not compared.
struct ProxyCase {
    const char* name;
    // GoogleTest finds this through argument-dependent lookup and prints the row's name in a
    // failure, instead of the struct's raw bytes.
    friend void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.name; }
    std::string list;
    std::string host;
    int port;
};

class ProxyForSchemeTable : public ::testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyForSchemeTable, PicksTheHttpProxy) {
    const auto& c = GetParam();
    // Both outputs start with values no row expects, so ProxyForScheme has to write the port even
    // when it finds no proxy: left alone, it would still be -1 and not match 0.
    std::string host = "stale";
    int port = -1;
    // The scheme has to match a whole entry name: in "https=sx:443;http=px:80" a match on the
    // first four letters alone would stop at the https entry and give sx.
    ProxyForScheme(c.list, "http", host, port);
    EXPECT_EQ(port, c.port);
    if (c.port != 0) {
        EXPECT_EQ(host, c.host);
    }
}

// The row names become part of the test names, so GoogleTest needs them unique within the table
// and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyForSchemeTable,
    ::testing::Values(ProxyCase{"Empty", "", "", 0}, ProxyCase{"OneForAll", "px:80", "px", 80},
                      ProxyCase{"PerProtocolHttpFirst", "http=px:80;ftp=fx:21", "px", 80},
                      ProxyCase{"PerProtocolHttpLater", "ftp=fx:21;http=px:8080", "px", 8080},
                      ProxyCase{"HttpsBeforeHttp", "https=sx:443;http=px:80", "px", 80},
                      // No http entry at all: direct, not a host cut out of another entry.
                      ProxyCase{"PerProtocolWithoutHttp", "ftp=fx:21;socks=sx:1080", "", 0},
                      ProxyCase{"SchemePrefix", "http://px:80", "", 0},
                      ProxyCase{"PerProtocolSchemePrefix", "http=http://px:80", "", 0},
                      // No port: HTTP's own, as most programs read such a setting.
                      ProxyCase{"NoPortMeansPort80", "px", "px", 80},
                      ProxyCase{"PerProtocolNoPort", "ftp=fx:21;http=proxy.corp", "proxy.corp", 80},
                      ProxyCase{"PerProtocolEmptyEntry", "http=;ftp=fx:21", "", 0},
                      // An IPv6 literal: the colons inside the brackets are not the port's.
                      ProxyCase{"Ipv6", "[::1]:3128", "::1", 3128},
                      ProxyCase{"PerProtocolIpv6", "ftp=fx:21;http=[fd00::2]:8080", "fd00::2",
                                8080},
                      ProxyCase{"Ipv6NoPort", "[::1]", "::1", 80},
                      ProxyCase{"Ipv6Unclosed", "[::1:3128", "", 0},
                      ProxyCase{"Ipv6TextAfterBracket", "[::1]x3128", "", 0},
                      ProxyCase{"BracketedName", "[px]:80", "", 0},
                      ProxyCase{"PortNotANumber", "px:eighty", "", 0},
                      ProxyCase{"PortWithTrailingText", "px:80/", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The second argument is the result for text that is not a number. The failing rows use 7 so that
// a partial parse shows: "8o" read up to its letter would give 8. "99999999999" is well formed but
// beyond a 32-bit int, and also gives the default.
TEST(StrToIntDef, TakesWholeDecimalNumbersOnly) {
    EXPECT_EQ(StrToIntDef("80", 0), 80);
    EXPECT_EQ(StrToIntDef("+80", 0), 80);
    EXPECT_EQ(StrToIntDef("-1", 0), -1);
    EXPECT_EQ(StrToIntDef("", 7), 7);
    EXPECT_EQ(StrToIntDef("8o", 7), 7);
    // One sign at most: dropping the plus and handing "-5" to a conversion that takes signs itself
    // would give -5.
    EXPECT_EQ(StrToIntDef("+-5", 7), 7);
    EXPECT_EQ(StrToIntDef("99999999999", 7), 7);
}

// A name missing from the map is an unset variable, while an empty string is one that is set but
// empty. The list is compared as a whole string, so the order of its entries counts too: http,
// https, ftp.
struct EnvironmentCase {
    const char* name;
    friend void PrintTo(const EnvironmentCase& c, std::ostream* os) { *os << c.name; }
    std::map<std::string, std::string> variables;
    std::string list;
};

class ProxyEnvironmentTable : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(ProxyEnvironmentTable, RendersTheSystemListForm) {
    const auto& vars = GetParam().variables;
    // Answers as getenv does: null for an unset name, otherwise a pointer into the map's own
    // string, which stays valid because the map outlives the call. Names are matched
    // case-sensitively, which lets a row hold both http_proxy and HTTP_PROXY.
    const std::string list = RenderProxyEnvironment([&vars](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(list, GetParam().list);
}

// With all_proxy alone the list is a bare "px:80" without a scheme name. Once another variable is
// usable, all_proxy fills the schemes left over: "s:2" for https and "a:9" for all give
// "http=a:9;https=s:2;ftp=a:9".
INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyEnvironmentTable,
    ::testing::Values(
        EnvironmentCase{"Nothing", {}, ""},
        EnvironmentCase{
            "HttpWithScheme", {{"http_proxy", "http://127.0.0.1:3128/"}}, "http=127.0.0.1:3128"},
        EnvironmentCase{"UpperCase", {{"HTTP_PROXY", "px:80"}}, "http=px:80"},
        EnvironmentCase{
            "LowerCaseWins", {{"http_proxy", "lo:1"}, {"HTTP_PROXY", "up:2"}}, "http=lo:1"},
        EnvironmentCase{"SeveralSchemes",
                        {{"http_proxy", "h:1"}, {"https_proxy", "s:2"}, {"ftp_proxy", "f:3"}},
                        "http=h:1;https=s:2;ftp=f:3"},
        EnvironmentCase{"OnlyAll", {{"all_proxy", "http://px:80"}}, "px:80"},
        EnvironmentCase{"AllFillsTheGaps",
                        {{"https_proxy", "s:2"}, {"all_proxy", "a:9"}},
                        "http=a:9;https=s:2;ftp=a:9"},
        EnvironmentCase{
            "CredentialsAndPathDropped", {{"http_proxy", "http://u:p@px:80/x"}}, "http=px:80"},
        EnvironmentCase{"EmptyValueIgnored", {{"http_proxy", ""}}, ""},
        // A value may not smuggle in entries for other protocols.
        EnvironmentCase{"ValueWithListSyntaxDropped", {{"ftp_proxy", "xhttp=evil:66"}}, ""},
        EnvironmentCase{
            "SchemeLaterInPathIgnored", {{"http_proxy", "px:80/?u=http://other:1"}}, "http=px:80"},
        // Only an HTTP proxy can carry our requests; other kinds are never used as one.
        EnvironmentCase{"UpperCaseHttpScheme", {{"http_proxy", "HTTP://px:80"}}, "http=px:80"},
        EnvironmentCase{"SocksForAllIsNoProxy", {{"all_proxy", "socks5://h:1080"}}, ""},
        EnvironmentCase{"SocksForAllLeavesHttpAlone",
                        {{"http_proxy", "px:80"}, {"all_proxy", "socks5h://h:1080"}},
                        "http=px:80"},
        EnvironmentCase{"TlsProxyIsNoProxy", {{"http_proxy", "https://px:443"}}, ""},
        EnvironmentCase{"HostWithoutPort", {{"http_proxy", "proxy.corp"}}, "http=proxy.corp"},
        EnvironmentCase{
            "UrlWithoutPort", {{"http_proxy", "http://proxy.corp/"}}, "http=proxy.corp"},
        EnvironmentCase{"Ipv6Literal", {{"http_proxy", "http://[::1]:3128/"}}, "http=[::1]:3128"},
        EnvironmentCase{"TlsProxyForHttpsOnly",
                        {{"http_proxy", "px:80"}, {"https_proxy", "https://s:443"}},
                        "http=px:80"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChosenProxyCase {
    const char* name;
    friend void PrintTo(const ChosenProxyCase& c, std::ostream* os) { *os << c.name; }
    std::string httpProxy;
    std::string host;
    int port;
};

class ProxyFromEnvironmentTable : public ::testing::TestWithParam<ChosenProxyCase> {};

// Both halves together: http_proxy as users write it, rendered and read back.
TEST_P(ProxyFromEnvironmentTable, RenderedListLeadsToTheHttpProxy) {
    // The https_proxy entry is a decoy: its host s and port 2 are expected by no row, so reading
    // the wrong entry fails the case.
    const std::map<std::string, std::string> vars = {{"https_proxy", "http://s:2"},
                                                     {"http_proxy", GetParam().httpProxy}};
    const std::string list = RenderProxyEnvironment([&vars](const char* name) -> const char* {
        auto it = vars.find(name);
        return it == vars.end() ? nullptr : it->second.c_str();
    });
    std::string host;
    int port = 0;
    ProxyForScheme(list, "http", host, port);
    EXPECT_EQ(host, GetParam().host);
    EXPECT_EQ(port, GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyFromEnvironmentTable,
    ::testing::Values(ChosenProxyCase{"HostAndPort", "http://127.0.0.1:3128", "127.0.0.1", 3128},
                      ChosenProxyCase{"UrlWithoutPort", "http://proxy.corp", "proxy.corp", 80},
                      ChosenProxyCase{"HostWithoutPort", "proxy.corp", "proxy.corp", 80},
                      ChosenProxyCase{"Ipv6Literal", "http://[::1]:3128", "::1", 3128},
                      ChosenProxyCase{"Ipv6LiteralWithoutPort", "http://[::1]/", "::1", 80}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
