#include <QCoreApplication>

#include <curl/curl.h>
#include <gtest/gtest.h>

// Suites that need an event loop for queued signals and deferred deletes, but no widgets.
int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    curl_global_cleanup();
    return result;
}
