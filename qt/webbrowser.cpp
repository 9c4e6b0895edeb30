#include "webbrowser.h"

#include <QNetworkProxyFactory>
#include <QUrl>

void FollowSystemProxySettings() {
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

void TWebBrowser::Navigate(const QString& address) {
    lastNavigated_ = address;
    // Tolerant parsing, as a browser's address bar does: blanks are sent percent-encoded,
    // everything else as typed.
    load(QUrl(address, QUrl::TolerantMode));
}
