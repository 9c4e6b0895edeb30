#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

#include <filesystem>

#include "filestream.h"
#include "support/testing.h"

namespace {

// Blocks of every size around the buffer's: each byte lands once, in order.
TEST(FileStream, GatheredAndPassedThroughBlocksKeepTheirOrder) {
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/out.bin";
    std::string expected;
    {
        TFileStream stream(path);
        std::uint32_t seed = 1;
        for (std::size_t size : {1u, 16384u, 65535u, 65536u, 65537u, 262143u, 262144u, 262145u, 3u,
                                 600000u, 16384u, 7u}) {
            std::string block(size, '\0');
            for (char& c : block) {
                seed = seed * 1103515245u + 12345u;
                c = static_cast<char>(seed >> 16);
            }
            stream.Write(block.data(), block.size());
            expected += block;
        }
        stream.Close();
    }
    EXPECT_EQ(ReadFile(path), expected);
}

TEST(FileStream, DestructorWritesOutWhatIsLeft) {
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/out.bin";
    {
        TFileStream stream(path);
        stream.Write("partial", 7);
    }
    EXPECT_EQ(ReadFile(path), "partial");
}

TEST(FileStream, FailureToWriteTheRestIsReportedByClose) {
#ifdef _WIN32
    // Windows has no file-size limit per process: the stream writes into a named pipe instead,
    // whose reading end goes away before the rest is written out.
    const std::string pipe = "\\\\.\\pipe\\mossgrab-test-" + std::to_string(GetCurrentProcessId());
    const HANDLE reader = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1,
                                           4096, 4096, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    TFileStream stream(pipe);
    CloseHandle(reader);
    stream.Write("more than four bytes", 20);  // still in the buffer
    EXPECT_THROW(stream.Close(), std::runtime_error);
#else
    TemporaryFolder folder;
    TFileStream stream(folder.Path() + "/out.bin");
    ScopedFileSizeLimit limit(4);
    stream.Write("more than four bytes", 20);  // still in the buffer
    bool thrown = false;
    try {
        stream.Close();
    } catch (const std::runtime_error&) {
        thrown = true;
    }
    limit.Lift();
    EXPECT_TRUE(thrown) << "Close did not report the write that failed past the limit";
#endif
}

TEST(FileStream, UncreatableFileThrows) {
    EXPECT_THROW(TFileStream("/nonexistent-folder/x"), std::runtime_error);
    EXPECT_THROW(TFileStream("/nonexistent-folder/x", TFileStream::NewFile), std::runtime_error);
}

// A new file is made where its name is free, and counts what is written to it; where the name
// is taken, whatever is there stays as it was and the refusal says so.
TEST(FileStream, NewFileIsMadeOnlyWhereTheNameIsFree) {
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/out.bin";
    {
        TFileStream stream(path, TFileStream::NewFile);
        stream.Write("fresh", 5);
        EXPECT_EQ(stream.Size(), 5u);
        stream.Close();
    }
    EXPECT_EQ(ReadFile(path), "fresh");
    EXPECT_THROW(TFileStream(path, TFileStream::NewFile), TFileStream::NameTaken);
    EXPECT_EQ(ReadFile(path), "fresh");
    const std::string folderName = folder.Path() + "/a-folder";
    std::filesystem::create_directory(folderName);
    EXPECT_THROW(TFileStream(folderName, TFileStream::NewFile), TFileStream::NameTaken);
}

#ifndef _WIN32
// The suites' full disk: while the limit is in force a write past it fails (and does not end
// the process); lifted, by Lift or by the end of the guard, limit and signal are as they were.
struct LimitAsFound {
    rlim_t soft;
    void (*handler)(int);
};
LimitAsFound LimitNow() {
    struct rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    auto handler = std::signal(SIGXFSZ, SIG_DFL);
    std::signal(SIGXFSZ, handler);
    return {limit.rlim_cur, handler};
}

class ScopedFileSizeLimitTest : public ::testing::TestWithParam<bool> {};

TEST_P(ScopedFileSizeLimitTest, RefusesWritesPastItThenRestores) {
    const bool liftEarly = GetParam();
    const LimitAsFound before = LimitNow();
    TemporaryFolder folder;
    const int file = open((folder.Path() + "/out.bin").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(file, 0);
    ssize_t within = 0, past = 0;
    int pastError = 0;
    LimitAsFound during{};
    {
        ScopedFileSizeLimit limit(8);
        within = write(file, "12345678", 8);
        past = write(file, "9", 1);
        pastError = errno;
        during = LimitNow();
        if (liftEarly)
            limit.Lift();
        if (liftEarly)
            limit.Lift();  // a second time does nothing
    }
    const LimitAsFound after = LimitNow();
    close(file);
    EXPECT_EQ(within, 8);
    EXPECT_EQ(past, -1);
    EXPECT_EQ(pastError, EFBIG);
    EXPECT_EQ(during.soft, 8u);
    EXPECT_EQ(during.handler, SIG_IGN);
    EXPECT_EQ(after.soft, before.soft);
    EXPECT_EQ(after.handler, before.handler);
}

INSTANTIATE_TEST_SUITE_P(LiftedOrEnded, ScopedFileSizeLimitTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ByLift" : "ByItsEnd"; });
#endif

}  // namespace
