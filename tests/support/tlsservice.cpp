// mossgrab-tls-service: the https servers of the Windows suite's https cases, on 127.0.0.1.
// WinHTTP under Wine has no TLS server of its own to speak to (the suite has no OpenSSL for
// Windows), so tests/windows/run.sh starts this one on Linux beside the suite.
//
//   mossgrab-tls-service FOLDER
//
// Makes the test's certificates in FOLDER (TestCertificates), starts one TlsServer for each, and
// prints one line "authority=PATH trusted=PORT elsewhere=PORT expired=PORT selfsigned=PORT",
// then serves until SIGINT or SIGTERM.

#include <csignal>
#include <iostream>

#include "support/tlsserver.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: mossgrab-tls-service FOLDER\n";
        return 2;
    }
    // Signals are taken by sigwait below, not by whichever server thread happens to run.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const TestCertificates certificates(argv[1]);
    // What the suite's cases fetch: a page, and a video of some megabytes.
    constexpr std::size_t videoSize = 3 * 1024 * 1024 + 5;
    TlsServer trusted(certificates.Trusted, videoSize);
    TlsServer elsewhere(certificates.NamedElsewhere, videoSize);
    TlsServer expired(certificates.Expired, videoSize);
    TlsServer selfSigned(certificates.SelfSigned, videoSize);
    std::cout << "authority=" << certificates.Authority << " trusted=" << trusted.Port()
              << " elsewhere=" << elsewhere.Port() << " expired=" << expired.Port()
              << " selfsigned=" << selfSigned.Port() << std::endl;
    int signal = 0;
    sigwait(&stopSignals, &signal);
    return 0;
}
