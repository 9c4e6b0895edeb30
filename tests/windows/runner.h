#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <type_traits>

// A small test runner for the Windows suite (GoogleTest is not packaged for mingw-w64). Cases
// register themselves; a failed CHECK marks its case and the case goes on, a failed REQUIRE
// ends it. The run prints each case's outcome and closes with "N passed, M failed".

namespace windows_suite {

struct CaseStopped {};

void Register(std::string name, std::function<void()> body);
void Fail(const char* file, int line, const std::string& what);
int RunAll(int argc, char** argv);

// The folder the cases may write in (a Windows path, no trailing separator).
const std::string& ScratchFolder();

// One case per row, named "<table>/<row.name>".
template <class Row, std::size_t N>
void RegisterTable(const char* table, const Row (&rows)[N], void (*body)(const Row&)) {
    for (const Row& row : rows)
        Register(std::string(table) + "/" + row.name, [&row, body] { body(row); });
}

template <class T>
std::string Show(const T& value) {
    std::ostringstream out;
    if constexpr (std::is_convertible_v<T, std::string>) {
        out << '"' << std::string(value) << '"';
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        // Result codes read best in hexadecimal.
        out << value;
        if (value < 0)
            out << " (0x" << std::hex << static_cast<unsigned long long>(value) << ")";
    } else {
        out << value;
    }
    return out.str();
}

struct Registration {
    Registration(const char* name, void (*body)()) { Register(name, body); }
};

}  // namespace windows_suite

#define SUITE_CASE(name)                                                        \
    static void name();                                                         \
    static const ::windows_suite::Registration name##Registration(#name, name); \
    static void name()

#define CHECK(condition) \
    ((condition) ? (void)0 : ::windows_suite::Fail(__FILE__, __LINE__, #condition))

#define CHECK_EQ(actual, expected)                                                       \
    do {                                                                                 \
        const auto& actual_ = (actual);                                                  \
        const auto& expected_ = (expected);                                              \
        if (!(actual_ == expected_))                                                     \
            ::windows_suite::Fail(__FILE__, __LINE__,                                    \
                                  #actual " is " + ::windows_suite::Show(actual_) +      \
                                      ", expected " + ::windows_suite::Show(expected_)); \
    } while (false)

#define REQUIRE(condition)                                         \
    do {                                                           \
        if (!(condition)) {                                        \
            ::windows_suite::Fail(__FILE__, __LINE__, #condition); \
            throw ::windows_suite::CaseStopped{};                  \
        }                                                          \
    } while (false)

#define SUITE_TABLE(name, rows, body)                       \
    [[maybe_unused]] static const bool name##Registration = \
        (::windows_suite::RegisterTable(#name, rows, body), true)
