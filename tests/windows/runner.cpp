/*
 * Collects the cases during static initialisation, then runs them from main one after another, in
 * the order they were registered. Checks reach the runner through one shared list of failures,
 * emptied before each case; a case passes when the list is still empty afterwards. The exit code
 * is 0 when none failed, 1 when some did and 2 for a wrong command line.
 */
#include "runner.h"

#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

namespace windows_suite {

namespace {

struct Case {
    std::string name;
    std::function<void()> body;
};

// Built on the first call, since static objects in other source files register cases before main,
// possibly before this file's own globals are set up.
std::vector<Case>& Cases() {
    static std::vector<Case> cases;
    return cases;
}

std::vector<std::string> failures;  // of the case that runs
std::string scratch;

}  // namespace

void Register(std::string name, std::function<void()> body) {
    Cases().push_back({std::move(name), std::move(body)});
}

void Fail(const char* file, int line, const std::string& what) {
    failures.push_back(std::string(file) + ":" + std::to_string(line) + ": " + what);
}

const std::string& ScratchFolder() {
    return scratch;
}

int RunAll(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SCRATCH_FOLDER\n", argv[0]);
        return 2;
    }
    scratch = argv[1];
    int passed = 0;
    int failed = 0;
    for (const Case& c : Cases()) {
        failures.clear();
        try {
            c.body();
        } catch (const CaseStopped&) {
            // The REQUIRE that stopped it has said why.
        } catch (const std::exception& error) {
            failures.push_back(std::string("unexpected exception: ") + error.what());
        }
        if (failures.empty()) {
            ++passed;
            std::printf("ok     %s\n", c.name.c_str());
        } else {
            ++failed;
            std::printf("FAILED %s\n", c.name.c_str());
            for (const std::string& failure : failures)
                std::printf("       %s\n", failure.c_str());
        }
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    std::fflush(stdout);
    return failed == 0 ? 0 : 1;
}

}  // namespace windows_suite

int main(int argc, char** argv) {
    return windows_suite::RunAll(argc, argv);
}
