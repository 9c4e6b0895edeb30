// https through the WinHTTP client, against the servers of mossgrab-tls-service, which
// tests/windows/run.sh starts on Linux beside the suite and names in MOSSGRAB_TLS_SERVICE. The
// test's authority goes into the root store of Wine's prefix for each case and out again: never
// into a real Windows' store, so on Windows itself the cases are skipped. The check is never
// turned off: a certificate that fails it fails the Get, and the worker saves nothing.
#include <windows.h>
// After windows.h, whose types it uses.
#include <wincrypt.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "httpclient.h"
#include "sharedstate.h"
#include "support/testing.h"
#include "support/videoservice.h"
#include "support/workerrun.h"
#include "windowmessages.h"
#include "windowssuite.h"

namespace {

// What run.sh's "authority=PATH trusted=PORT ..." names: key to value.
std::string ServiceSays(const std::string& key) {
    const char* line = std::getenv("MOSSGRAB_TLS_SERVICE");
    std::istringstream words(line ? line : "");
    for (std::string word; words >> word;) {
        if (word.starts_with(key + "="))
            return word.substr(key.size() + 1);
    }
    return {};
}

// The test's authority in the root store of the local machine, which under Wine is the
// prefix's, for the life of the object.
class ScopedRootAuthority {
  public:
    explicit ScopedRootAuthority(const std::string& linuxPemPath) {
        std::string path = "Z:" + linuxPemPath;
        for (char& c : path)
            c = c == '/' ? '\\' : c;
        const std::string pem = ReadFile(path);
        DWORD size = 0;
        REQUIRE(CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                                     CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr));
        std::string der(size, '\0');
        REQUIRE(CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                                     CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()),
                                     &size, nullptr, nullptr));
        store_ =
            CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
        REQUIRE(store_ != nullptr);
        REQUIRE(CertAddEncodedCertificateToStore(store_, X509_ASN_ENCODING,
                                                 reinterpret_cast<const BYTE*>(der.data()), size,
                                                 CERT_STORE_ADD_REPLACE_EXISTING, &added_));
        // Written to the registry now, where the check of a chain, opening the store anew,
        // finds it (Wine's store writes only at a commit or as it closes).
        REQUIRE(CertControlStore(store_, 0, CERT_STORE_CTRL_COMMIT, nullptr));
    }
    ~ScopedRootAuthority() {
        if (added_)
            CertDeleteCertificateFromStore(added_);  // frees the context too
        // Closing writes the removal to the registry.
        if (store_)
            CertCloseStore(store_, 0);
    }
    ScopedRootAuthority(const ScopedRootAuthority&) = delete;
    ScopedRootAuthority& operator=(const ScopedRootAuthority&) = delete;

  private:
    HCERTSTORE store_ = nullptr;
    PCCERT_CONTEXT added_ = nullptr;
};

class StringStream : public OutputStream {
  public:
    void Write(const char* data, std::size_t size) override { bytes.append(data, size); }
    std::string bytes;
};

class WinHttps : public ::testing::Test {
  protected:
    WinHttps() : proxy_(std::nullopt) { StopPressed = false; }
    void SetUp() override {
        if (!RunningUnderWine())
            GTEST_SKIP() << "the test's authority goes into no real Windows' root store";
        if (ServiceSays("authority").empty())
            GTEST_SKIP() << "no https service named for this run (MOSSGRAB_TLS_SERVICE)";
        authority_.emplace(ServiceSays("authority"));
    }
    std::string Url(const char* server, const char* path) const {
        return "https://127.0.0.1:" + ServiceSays(server) + path;
    }
    unsigned Download(const std::string& address) { return RunWorkerToEnd(address, SaveFile()); }
    std::string SaveFile() const { return videos_.Path() + "\\clip.mp4"; }
    bool VideosFolderEmpty() const {
        WIN32_FIND_DATAA found;
        const HANDLE search = FindFirstFileA((videos_.Path() + "\\*").c_str(), &found);
        REQUIRE(search != INVALID_HANDLE_VALUE);
        bool empty = true;
        do {
            const std::string name = found.cFileName;
            empty = empty && (name == "." || name == "..");
        } while (FindNextFileA(search, &found));
        FindClose(search);
        return empty;
    }

    TemporaryFolder videos_;
    ScopedProxy proxy_;
    std::optional<ScopedRootAuthority> authority_;
};

TEST_F(WinHttps, PageAndVideoComeOverIt) {
    HttpClient client;
    StringStream page;
    client.Get(Url("trusted", "/page"), page);
    EXPECT_EQ(page.bytes, "<html><head><title>A page</title></head></html>");
    EXPECT_EQ(Download(Url("trusted", "/video")), WM_DOWNLOAD_DONE);
    EXPECT_EQ(ReadFile(SaveFile()), VideoService::SyntheticBytes(3 * 1024 * 1024 + 5));
}

struct RefusedRow {
    const char* name;
    friend void PrintTo(const RefusedRow& row, std::ostream* os) { *os << row.name; }
    const char* server;
};

class WinHttpsRefused : public WinHttps, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(WinHttpsRefused, FailsTheGetAndSavesNothing) {
    HttpClient client;
    StringStream page;
    EXPECT_THROW(client.Get(Url(GetParam().server, "/page"), page), HttpError);
    EXPECT_EQ(page.bytes, "");
    EXPECT_EQ(Download(Url(GetParam().server, "/video")), WM_DOWNLOAD_FAILED);
    EXPECT_TRUE(VideosFolderEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, WinHttpsRefused,
                         ::testing::Values(RefusedRow{"SelfSigned", "selfsigned"},
                                           RefusedRow{"NameMismatch", "elsewhere"},
                                           RefusedRow{"Expired", "expired"}),
                         RowName<RefusedRow>);

}  // namespace
