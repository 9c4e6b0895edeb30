#pragma once

#include <cstddef>
#include <memory>
#include <string>

// https on 127.0.0.1 for the clients' tests, with certificates made at test time: an authority
// of the test's own and the servers' certificates, good and bad, written into a folder as PEM
// files. Linux only (OpenSSL); nothing here reaches past the loopback address.

struct CertificateFiles {
    std::string Certificate;
    std::string Key;
};

class TestCertificates {
  public:
    // Makes every certificate below into folder, which must exist.
    explicit TestCertificates(const std::string& folder);

    // The authority that signed Trusted, NamedElsewhere and Expired.
    std::string Authority;
    // For IP:127.0.0.1, valid now.
    CertificateFiles Trusted;
    // Valid now, but for IP:127.0.0.2 and DNS:elsewhere.invalid, not for 127.0.0.1.
    CertificateFiles NamedElsewhere;
    // For IP:127.0.0.1, but its time ended yesterday.
    CertificateFiles Expired;
    // For IP:127.0.0.1, signed by its own key: no authority anyone trusts.
    CertificateFiles SelfSigned;
};

// An https server on 127.0.0.1 with the given certificate: "/page" answers Page as text/html,
// "/video" VideoSize synthetic bytes (VideoService::SyntheticBytes) as video/mp4.
class TlsServer {
  public:
    static constexpr const char* Page = "<html><head><title>A page</title></head></html>";

    TlsServer(const CertificateFiles& certificate, std::size_t videoSize);
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    std::string BaseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }
    int Port() const { return port_; }
    // Requests answered: one that failed its handshake never got this far.
    int Answered() const;

  private:
    struct Server;
    std::unique_ptr<Server> server_;
    int port_ = 0;
};

// Trusts the authority in pemFile (SetTestCertificateAuthorities) for the life of the object.
class ScopedTestAuthorities {
  public:
    explicit ScopedTestAuthorities(const std::string& pemFile);
    ~ScopedTestAuthorities();
    ScopedTestAuthorities(const ScopedTestAuthorities&) = delete;
    ScopedTestAuthorities& operator=(const ScopedTestAuthorities&) = delete;
};
