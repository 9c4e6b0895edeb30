// The worker's proxy lookup (TGetPage::GetProxy and GetProxyFor) against the system's real
// Internet settings, written into the registry where the system keeps them.

#include <windows.h>

#include <string>

#include "proxylist.h"
#include "windowssuite.h"

namespace {

struct ProxyRow {
    const char* name;
    DWORD enable;        // ProxyEnable
    const char* server;  // ProxyServer
    bool listed;         // the system reports a proxy list at all
    const char* host;
    int port;
};

void WriteInternetSettings(DWORD enable, const std::string& server) {
    HKEY key = nullptr;
    REQUIRE(RegCreateKeyExA(HKEY_CURRENT_USER,
                            "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                            nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS);
    const LONG enabled = RegSetValueExA(key, "ProxyEnable", 0, REG_DWORD,
                                        reinterpret_cast<const BYTE*>(&enable), sizeof enable);
    const LONG named =
        RegSetValueExA(key, "ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                       static_cast<DWORD>(server.size() + 1));
    RegCloseKey(key);
    REQUIRE(enabled == ERROR_SUCCESS && named == ERROR_SUCCESS);
}

// The raw list is not compared: for a per-protocol setting Windows gives the whole list and
// Wine only the http entry; the worker must find the same proxy in either.
class InternetSettings : public ::testing::TestWithParam<ProxyRow> {};

TEST_P(InternetSettings, LookUpTheHttpProxy) {
    const ProxyRow& row = GetParam();
    WriteInternetSettings(row.enable, row.server);
    EXPECT_EQ(!SystemProxyList().empty(), row.listed);
    std::string host = "stale";
    int port = -1;
    SystemProxyFor("http", host, port);
    EXPECT_EQ(host, std::string(row.host));
    EXPECT_EQ(port, row.port);
}

const ProxyRow proxyRows[] = {
    {"OneProxyForAllProtocols", 1, "px:80", true, "px", 80},
    {"PerProtocolListHttpFirst", 1, "http=px:80;ftp=fx:21", true, "px", 80},
    {"PerProtocolListHttpLater", 1, "https=sx:443;http=hx:8080", true, "hx", 8080},
    // No entry for http: a direct connection, not a host cut out of the https entry.
    {"PerProtocolListWithoutHttp", 1, "https=sx:443;ftp=fx:21", true, "", 0},
    // A scheme written before the host leaves no number after the first colon: port 0, which
    // the worker takes as no proxy.
    {"SchemePrefixMeansNoProxy", 1, "http://px:80", true, "http", 0},
    {"SwitchedOffGivesNoProxy", 0, "px:80", false, "", 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, InternetSettings, ::testing::ValuesIn(proxyRows), RowName<ProxyRow>);

}  // namespace
