// https through the libcurl client, against servers on 127.0.0.1 with certificates made for the
// test: a page and a video come over it when the certificate holds, and neither does when it
// does not, whatever is wrong with it. The check is never turned off: the test's authority is
// trusted through SetTestCertificateAuthorities, beside the system's.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "httpclient.h"
#include "sharedstate.h"
#include "support/requestline.h"
#include "support/testing.h"
#include "support/tlsserver.h"
#include "support/videoservice.h"
#include "support/workerrun.h"
#include "windowmessages.h"

namespace {

class StringStream : public OutputStream {
  public:
    void Write(const char* data, std::size_t size) override { bytes.append(data, size); }
    std::string bytes;
};

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class Https : public ::testing::Test {
  protected:
    Https() : proxy_(std::nullopt) { StopPressed = false; }

    unsigned Download(const std::string& address) { return RunWorkerToEnd(address, SaveFile()); }
    std::string SaveFile() const { return videos_.Path() + "/clip.mp4"; }

    TemporaryFolder keys_, videos_;
    TestCertificates certificates_{keys_.Path()};
    ScopedProxy proxy_;
};

TEST_F(Https, PageAndVideoComeOverIt) {
    const ScopedTestAuthorities trusted(certificates_.Authority);
    constexpr std::size_t videoSize = 5 * 1024 * 1024 + 17;
    TlsServer server(certificates_.Trusted, videoSize);
    HttpClient client;
    StringStream page;
    client.Get(server.BaseUrl() + "/page", page);
    EXPECT_EQ(page.bytes, TlsServer::Page);

    EXPECT_EQ(Download(server.BaseUrl() + "/video"), WM_DOWNLOAD_DONE);
    EXPECT_EQ(ReadFile(SaveFile()), VideoService::SyntheticBytes(videoSize));
    EXPECT_EQ(FilesIn(videos_.Path()), std::vector<std::string>{"clip.mp4"});
}

struct RefusedCase {
    const char* name;
    friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }
    CertificateFiles TestCertificates::*certificate;
    bool authorityTrusted;
};

class RefusedCertificate : public Https, public ::testing::WithParamInterface<RefusedCase> {};

// The Get fails before a request is answered; the worker's run is the download error, and
// nothing of the video is left on disk.
TEST_P(RefusedCertificate, FailsTheGetAndSavesNothing) {
    const auto& c = GetParam();
    std::optional<ScopedTestAuthorities> trusted;
    if (c.authorityTrusted)
        trusted.emplace(certificates_.Authority);
    TlsServer server(certificates_.*c.certificate, 64 * 1024);
    HttpClient client;
    StringStream page;
    EXPECT_THROW(client.Get(server.BaseUrl() + "/page", page), HttpError);
    EXPECT_EQ(page.bytes, "");

    EXPECT_EQ(Download(server.BaseUrl() + "/video"), WM_DOWNLOAD_FAILED);
    EXPECT_EQ(FilesIn(videos_.Path()), std::vector<std::string>{});
    EXPECT_EQ(server.Answered(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCertificate,
    ::testing::Values(RefusedCase{"SelfSigned", &TestCertificates::SelfSigned, true},
                      RefusedCase{"NameMismatch", &TestCertificates::NamedElsewhere, true},
                      RefusedCase{"Expired", &TestCertificates::Expired, true},
                      // The system's authorities alone do not know the test's.
                      RefusedCase{"AuthorityNotTrusted", &TestCertificates::Trusted, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProxyCase {
    const char* name;
    friend void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.name; }
    bool https;
};

class ProxyForTheScheme : public Https, public ::testing::WithParamInterface<ProxyCase> {};

// The worker goes through the proxy the system names for its address's scheme: http_proxy for
// an http address, https_proxy (a tunnel through it) for an https one.
TEST_P(ProxyForTheScheme, CarriesTheAddress) {
    const bool https = GetParam().https;
    RequestLineServer httpProxy, httpsProxy;
    const ScopedEnvironment httpVariable("http_proxy", httpProxy.BaseUrl());
    const ScopedEnvironment httpsVariable("https_proxy", httpsProxy.BaseUrl());
    const std::string target = "127.0.0.1:9";  // never reached: the proxies answer first
    Download((https ? "https://" : "http://") + target + "/video");
    const std::string expected =
        https ? "CONNECT " + target + " HTTP/1.1" : "GET http://" + target + "/video HTTP/1.1";
    EXPECT_EQ((https ? httpsProxy : httpProxy).LastRequestLine(), expected);
    EXPECT_EQ((https ? httpProxy : httpsProxy).LastRequestLine(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ProxyForTheScheme,
                         ::testing::Values(ProxyCase{"Http", false}, ProxyCase{"Https", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The helper's own check: each certificate is what its name says, by OpenSSL's verification.
TEST(TestCertificates, AreWhatTheySay) {
    TemporaryFolder folder;
    const TestCertificates made(folder.Path());
    const auto load = [](const std::string& path) {
        FILE* file = std::fopen(path.c_str(), "rb");
        X509* certificate = file ? PEM_read_X509(file, nullptr, nullptr, nullptr) : nullptr;
        if (file)
            std::fclose(file);
        return std::unique_ptr<X509, decltype(&X509_free)>(certificate, &X509_free);
    };
    const auto authority = load(made.Authority);
    ASSERT_TRUE(authority);
    // X509_V_OK, or the reason the authority does not vouch for it.
    const auto verdict = [&](const std::string& path) {
        const auto certificate = load(path);
        std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(),
                                                                      &X509_STORE_free);
        X509_STORE_add_cert(store.get(), authority.get());
        std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(
            X509_STORE_CTX_new(), &X509_STORE_CTX_free);
        X509_STORE_CTX_init(context.get(), store.get(), certificate.get(), nullptr);
        X509_verify_cert(context.get());
        return X509_STORE_CTX_get_error(context.get());
    };
    const auto namesLoopback = [&](const std::string& path) {
        return X509_check_ip_asc(load(path).get(), "127.0.0.1", 0) == 1;
    };
    EXPECT_EQ(verdict(made.Trusted.Certificate), X509_V_OK);
    EXPECT_TRUE(namesLoopback(made.Trusted.Certificate));
    EXPECT_EQ(verdict(made.NamedElsewhere.Certificate), X509_V_OK);
    EXPECT_FALSE(namesLoopback(made.NamedElsewhere.Certificate));
    EXPECT_EQ(verdict(made.Expired.Certificate), X509_V_ERR_CERT_HAS_EXPIRED);
    EXPECT_TRUE(namesLoopback(made.Expired.Certificate));
    EXPECT_EQ(verdict(made.SelfSigned.Certificate), X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT);
    EXPECT_TRUE(namesLoopback(made.SelfSigned.Certificate));
}

}  // namespace
