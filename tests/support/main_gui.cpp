#include <QApplication>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "support/testing.h"
#include "webbrowser.h"

// Widget suites: a real QApplication on the offscreen platform unless a display was chosen.
int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mossgrab"));
    FollowSystemProxySettings();  // as the program does at start
    // Waiting in a test runs Qt's event loop: queued calls, deferred deletes.
    const ScopedEventPump qtEvents([] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    curl_global_cleanup();
    return result;
}
