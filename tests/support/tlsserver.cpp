/*
 * Makes a throwaway certificate authority with server certificates, and serves HTTPS with them on
 * loopback. TestCertificates writes the PEM files; a TlsServer takes one certificate and key pair
 * and answers /page and /video from its own thread, counting the answers. ScopedTestAuthorities
 * hands a PEM file of authorities to the HTTP client for as long as it lives. The three bad
 * certificates each differ from the trusted one in a single respect, so a refused connection
 * points to one cause.
 */
#include "support/tlsserver.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "httpclient.h"
#include "support/videoservice.h"

namespace {

// The deleters let unique_ptr free OpenSSL's objects, so a Check that throws halfway leaks no key
// or certificate.
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

// Turns a failure that OpenSSL or stdio reports by return value into an exception; the second
// argument ends the message, as in "making the test certificates: a key".
void Check(bool done, const char* what) {
    if (!done)
        throw std::runtime_error(std::string("making the test certificates: ") + what);
}

Key NewKey() {
    Key key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "a key");
    return key;
}

// The value is in the syntax of OpenSSL's configuration files. "hash" and "keyid" are worked out
// from the certificates in the context, so that must be set first.
void AddExtension(X509* certificate, X509V3_CTX& context, int nid, const char* value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Check(extension != nullptr, value);
    // X509_add_ext stores a copy, at the end for -1, so the extension is still ours to free.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Borrowed pointers: the caller's certificate and key must outlive the NewCertificate call.
struct Signer {
    X509* certificate = nullptr;  // nullptr: the certificate signs itself
    EVP_PKEY* key = nullptr;
};

// altNames empty: an authority's certificate. daysFrom..daysTo: its validity, from now.
Certificate NewCertificate(EVP_PKEY* key, const char* commonName, const std::string& altNames,
                           Signer signer, long daysFrom, long daysTo) {
    // Certificates of one issuer must differ in serial number, so the count runs on across calls.
    static std::atomic<long> serial{1};
    Certificate certificate(X509_new());
    Check(certificate != nullptr, "a certificate");
    X509* c = certificate.get();
    // The field counts from zero: 2 stands for X.509 version 3, the one that has extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial++);
    // The offsets are in seconds from now, 86400 to a day: -1 and 2 give a certificate valid from
    // yesterday until the day after tomorrow, -2 and -1 one that ended yesterday.
    X509_gmtime_adj(X509_getm_notBefore(c), daysFrom * 86400);
    X509_gmtime_adj(X509_getm_notAfter(c), daysTo * 86400);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Mossgrab tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* issuer = signer.certificate ? signer.certificate : c;
    // The subject must be complete by now, since a certificate that signs itself copies its own
    // name as the issuer.
    X509_set_issuer_name(c, X509_get_subject_name(issuer));
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, c, nullptr, nullptr, 0);
    const bool authority = altNames.empty();
    AddExtension(c, context, NID_basic_constraints, authority ? "critical,CA:TRUE" : "CA:FALSE");
    AddExtension(c, context, NID_key_usage,
                 authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    // Hashes the public key set above. The authority's identifier is what "keyid" later copies
    // into the certificates it signs.
    AddExtension(c, context, NID_subject_key_identifier, "hash");
    if (!authority) {
        AddExtension(c, context, NID_ext_key_usage, "serverAuth");
        AddExtension(c, context, NID_subject_alt_name, altNames.c_str());
        AddExtension(c, context, NID_authority_key_identifier, "keyid");
    }
    // Signed last, because the signature covers all the fields and extensions; a change after it
    // would make the certificate invalid.
    Check(X509_sign(c, signer.key ? signer.key : key, EVP_sha256()) > 0, "a signature");
    return certificate;
}

void WriteCertificate(X509* certificate, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr, path.c_str());
    const bool written = PEM_write_X509(file, certificate) == 1;
    // fclose stands first so that the file is closed even when the write failed, and so that an
    // error in flushing the buffer counts too.
    Check(std::fclose(file) == 0 && written, path.c_str());
}

void WriteKey(EVP_PKEY* key, const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr, path.c_str());
    // No cipher and no passphrase: the key is stored unencrypted, and the server can load it
    // without asking.
    const bool written =
        PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    Check(std::fclose(file) == 0 && written, path.c_str());
}

CertificateFiles WriteServer(const std::string& folder, const char* name, EVP_PKEY* key,
                             X509* certificate) {
    CertificateFiles files{folder + "/" + name + ".pem", folder + "/" + name + ".key"};
    WriteCertificate(certificate, files.Certificate);
    WriteKey(key, files.Key);
    return files;
}

}  // namespace

TestCertificates::TestCertificates(const std::string& folder) {
    // This key is not written to disk and goes when the constructor ends, so nothing more can be
    // signed by this authority afterwards.
    const Key authorityKey = NewKey();
    const Certificate authority =
        NewCertificate(authorityKey.get(), "Mossgrab test authority", "", {}, -1, 2);
    Authority = folder + "/authority.pem";
    WriteCertificate(authority.get(), Authority);
    const Signer byAuthority{authority.get(), authorityKey.get()};

    const Key key = NewKey();  // one key serves them all: only the certificates differ
    // The address as an IP name, which libcurl and Windows match, and as a DNS name too, which
    // is all Wine's check of the name reads.
    const std::string loopback = "IP:127.0.0.1,DNS:127.0.0.1";
    // The temporary certificate lives to the end of the whole statement, so the raw pointer stays
    // good throughout WriteServer.
    Trusted =
        WriteServer(folder, "trusted", key.get(),
                    NewCertificate(key.get(), "127.0.0.1", loopback, byAuthority, -1, 2).get());
    NamedElsewhere =
        WriteServer(folder, "elsewhere", key.get(),
                    NewCertificate(key.get(), "elsewhere.invalid",
                                   "IP:127.0.0.2,DNS:elsewhere.invalid", byAuthority, -1, 2)
                        .get());
    Expired =
        WriteServer(folder, "expired", key.get(),
                    NewCertificate(key.get(), "127.0.0.1", loopback, byAuthority, -2, -1).get());
    // An empty Signer makes it sign itself: name and dates are right, but it does not lead to the
    // authority.
    SelfSigned = WriteServer(folder, "selfsigned", key.get(),
                             NewCertificate(key.get(), "127.0.0.1", loopback, {}, -1, 2).get());
}

// The count is atomic because httplib runs handlers on its own threads while a test reads it from
// another.
struct TlsServer::Server {
    Server(const CertificateFiles& files) : http(files.Certificate.c_str(), files.Key.c_str()) {}
    httplib::SSLServer http;
    std::thread thread;
    std::atomic<int> answered{0};
};

TlsServer::TlsServer(const CertificateFiles& certificate, std::size_t videoSize)
    : server_(std::make_unique<Server>(certificate)) {
    if (!server_->http.is_valid())
        throw std::runtime_error("the TLS server does not take " + certificate.Certificate);
    const std::string video = VideoService::SyntheticBytes(videoSize);
    server_->http.Get("/page", [this](const httplib::Request&, httplib::Response& reply) {
        // Counted before the reply is sent, so a client that has its answer finds it in Answered.
        ++server_->answered;
        reply.set_content(Page, "text/html");
    });
    // The handler keeps its own copy of the bytes, as the local one ends with the constructor.
    server_->http.Get("/video", [this, video](const httplib::Request&, httplib::Response& reply) {
        ++server_->answered;
        reply.set_content(video, "video/mp4");
    });
    // Bound here and served on the thread, so port_ is known when the constructor returns. A
    // failure throws before the thread starts: destroying a running std::thread would end the
    // program.
    port_ = server_->http.bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        throw std::runtime_error("the TLS server found no port");
    server_->thread = std::thread([this] { server_->http.listen_after_bind(); });
}

TlsServer::~TlsServer() {
    // stop comes before join, which would otherwise wait on a server that is still listening.
    server_->http.stop();
    server_->thread.join();
}

int TlsServer::Answered() const {
    return server_->answered.load();
}

ScopedTestAuthorities::ScopedTestAuthorities(const std::string& pemFile) {
    SetTestCertificateAuthorities(pemFile);
}

ScopedTestAuthorities::~ScopedTestAuthorities() {
    // Hands over an empty value, not the one set before, so these objects do not nest: the end of
    // an inner one also drops the outer one's file.
    SetTestCertificateAuthorities({});
}
