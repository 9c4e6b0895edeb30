// The worker's proxy lookup (TGetPage::GetProxy and GetProxyFor) against the system's real
// Internet settings, written into the registry where the system keeps them and put back as they
// were after each case.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "proxylist.h"
#include "windowssuite.h"

namespace {

constexpr const char* SettingsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* SettingNames[] = {"ProxyEnable", "ProxyServer", "ProxyOverride"};

struct SavedValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// The proxy settings as a case found them (a value that was not there is taken out again).
class ProxySettingsAsFound {
  public:
    ProxySettingsAsFound() {
        HKEY key = Open();
        for (const char* name : SettingNames) {
            DWORD type = REG_NONE;
            DWORD size = 0;
            if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
                saved_.emplace_back();
                continue;
            }
            SavedValue value{type, std::vector<BYTE>(size)};
            REQUIRE(RegQueryValueExA(key, name, nullptr, &type, value.data.data(), &size) ==
                    ERROR_SUCCESS);
            saved_.emplace_back(std::move(value));
        }
        RegCloseKey(key);
    }
    ~ProxySettingsAsFound() {
        HKEY key = Open();
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (!saved_[i]) {
                RegDeleteValueA(key, SettingNames[i]);
                continue;
            }
            RegSetValueExA(key, SettingNames[i], 0, saved_[i]->type, saved_[i]->data.data(),
                           static_cast<DWORD>(saved_[i]->data.size()));
        }
        RegCloseKey(key);
    }
    ProxySettingsAsFound(const ProxySettingsAsFound&) = delete;
    ProxySettingsAsFound& operator=(const ProxySettingsAsFound&) = delete;

    static HKEY Open() {
        HKEY key = nullptr;
        REQUIRE(RegCreateKeyExA(HKEY_CURRENT_USER, SettingsKey, 0, nullptr, 0,
                                KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                                nullptr) == ERROR_SUCCESS);
        return key;
    }

  private:
    std::vector<std::optional<SavedValue>> saved_;
};

void WriteString(HKEY key, const char* name, const std::string& text) {
    REQUIRE(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS);
}

// The proxy switched on or off, its server, and the hosts that bypass it (none: no value).
void WriteInternetSettings(DWORD enable, const std::string& server,
                           const std::string& bypass = {}) {
    HKEY key = ProxySettingsAsFound::Open();
    const LONG enabled = RegSetValueExA(key, "ProxyEnable", 0, REG_DWORD,
                                        reinterpret_cast<const BYTE*>(&enable), sizeof enable);
    WriteString(key, "ProxyServer", server);
    if (bypass.empty())
        RegDeleteValueA(key, "ProxyOverride");
    else
        WriteString(key, "ProxyOverride", bypass);
    RegCloseKey(key);
    REQUIRE(enabled == ERROR_SUCCESS);
}

struct ProxyRow {
    const char* name;
    DWORD enable;        // ProxyEnable
    const char* server;  // ProxyServer
    bool listed;         // the system reports a proxy list at all
    const char* host;
    int port;
};

// The raw list is not compared: for a per-protocol setting Windows gives the whole list and
// Wine only the http entry; the worker must find the same proxy in either.
class InternetSettings : public ::testing::TestWithParam<ProxyRow> {
  protected:
    ProxySettingsAsFound asFound_;
};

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
    {"HostWithoutPortIsOnPort80", 1, "px", true, "px", 80},
    {"Ipv6LiteralInBrackets", 1, "http=[::1]:3128", true, "::1", 3128},
    {"SwitchedOffGivesNoProxy", 0, "px:80", false, "", 0},
};
INSTANTIATE_TEST_SUITE_P(Rows, InternetSettings, ::testing::ValuesIn(proxyRows), RowName<ProxyRow>);

// A company's policy can list hundreds of hosts that bypass the proxy; the proxy is found
// however long that list is, where a network requires it.
TEST(InternetSettingsBypass, ALongBypassListStillGivesTheProxy) {
    const ProxySettingsAsFound asFound;
    std::string bypass = "<local>";
    for (int i = 0; bypass.size() < 10000; ++i)
        bypass += ";intranet" + std::to_string(i) + ".corp.example";
    bypass.resize(10000);
    WriteInternetSettings(1, "px:8080", bypass);
    std::string host = "stale";
    int port = -1;
    SystemProxyFor("http", host, port);
    EXPECT_EQ(host, "px");
    EXPECT_EQ(port, 8080);
}

}  // namespace
