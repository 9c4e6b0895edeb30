#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

// What the Windows suites share beyond GoogleTest.

// The folder the cases may write in (a Windows path, no trailing separator): main's argument.
const std::string& ScratchFolder();

// Ends a case when a step it cannot go on without fails, also from a helper that returns a
// value (where ASSERT_* cannot be used): GoogleTest reports the exception as the case's failure.
#define REQUIRE(condition)                                                                    \
    do {                                                                                      \
        if (!(condition))                                                                     \
            throw std::runtime_error(std::string(__FILE__) + ":" + std::to_string(__LINE__) + \
                                     ": " #condition);                                        \
    } while (false)

// Names each case of a table after its row.
template <class Row>
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}
