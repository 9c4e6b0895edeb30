#include <curl/curl.h>
#include <gtest/gtest.h>

// The core's suites: no toolkit, no event loop of anyone's.
int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    curl_global_cleanup();
    return result;
}
