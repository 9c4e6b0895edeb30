#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "filestream.h"
#include "support/testing.h"

namespace {

constexpr std::size_t Block = BlockWriter::BlockSize;
constexpr std::size_t QueueBytes = BlockWriter::BlockSize * BlockWriter::MaxBlocks;

std::string Pattern(std::size_t size, std::uint32_t& seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// Blocks of every size around the stream's own, more of them than its buffers: each byte
// lands once, in order, also once the buffers are filled again.
TEST(FileStream, BlocksOfEverySizeKeepTheirOrder) {
    TemporaryFolder folder;
    const std::string path = folder.Path() + "/out.bin";
    std::string expected;
    {
        TFileStream stream(path);
        std::uint32_t seed = 1;
        const std::size_t sizes[] = {1,         16384,     65535, 3, Block - 1, Block,
                                     Block + 1, 2 * Block, 16384, 7, 600000,    Block / 2};
        for (int round = 0; round < 3; ++round) {
            for (std::size_t size : sizes) {
                const std::string block = Pattern(size, seed);
                stream.Write(block.data(), block.size());
                expected += block;
            }
        }
        ASSERT_GT(expected.size(), QueueBytes);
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

// A file-size limit stands in for a full disk: writes past it fail with EFBIG.
class FullDisk : public ::testing::Test {
  protected:
    void Limit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old_;
        small.rlim_cur = bytes;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    ~FullDisk() override {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

    TemporaryFolder folder_;
    struct rlimit old_ {};
    void (*oldHandler_)(int) = SIG_DFL;
};

TEST_F(FullDisk, FailureToWriteTheRestIsReportedByClose) {
    TFileStream stream(folder_.Path() + "/out.bin");
    Limit(4);
    stream.Write("more than four bytes", 20);  // still in the buffer
    EXPECT_THROW(stream.Close(), std::runtime_error);
}

// The transfer learns of the full disk while it runs, not only at the end.
TEST_F(FullDisk, FailedWriteStopsLaterWrites) {
    TFileStream stream(folder_.Path() + "/out.bin");
    Limit(Block / 2);
    std::uint32_t seed = 2;
    const std::string block = Pattern(16384, seed);
    std::size_t accepted = 0;
    try {
        while (accepted < 4 * QueueBytes) {
            stream.Write(block.data(), block.size());
            accepted += block.size();
        }
    } catch (const std::runtime_error&) {
    }
    EXPECT_LT(accepted, 4 * QueueBytes) << "no Write failed";
    EXPECT_THROW(stream.Close(), std::runtime_error);
}

TEST(FileStream, UncreatableFileThrows) {
    EXPECT_THROW(TFileStream("/nonexistent-folder/x"), std::runtime_error);
}

// The "disk" is a pipe that the test empties only when it chooses: until then the stream's
// writing thread waits in its write as it would on a disk that has fallen behind.
class SlowDisk : public ::testing::Test {
  protected:
    SlowDisk() : path_(folder_.Path() + "/disk") {
        EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0);
        // Opened for reading first and without waiting, so that opening it for writing
        // does not wait either.
        disk_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        EXPECT_GE(disk_, 0);
    }
    ~SlowDisk() override { close(disk_); }

    // Until the count stops growing: Write waits for a free buffer.
    static void WaitUntilStill(const std::atomic<std::size_t>& count) {
        std::size_t last = count.load();
        for (int i = 0; i < 200; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::size_t now = count.load();
            if (now == last && now > 0)
                return;
            last = now;
        }
    }

    // Everything the stream writes from now until it closes the file.
    std::string Drain() {
        std::string bytes;
        char buffer[65536];
        for (;;) {
            pollfd ready{disk_, POLLIN, 0};
            poll(&ready, 1, 1000);
            const ssize_t got = read(disk_, buffer, sizeof buffer);
            if (got == 0)
                return bytes;  // the writing end is closed
            if (got > 0)
                bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }

    TemporaryFolder folder_;
    const std::string path_;
    int disk_ = -1;
};

// The receive goes on while the disk takes nothing, but only as far as the buffers reach;
// once the disk moves again every byte arrives, in order.
TEST_F(SlowDisk, WritesRunAheadOfTheDiskByAtMostTheBuffers) {
    std::uint32_t seed = 3;
    const std::string bytes = Pattern(3 * QueueBytes, seed);
    constexpr std::size_t Part = 16384;  // what the HTTP client hands on at a time
    std::atomic<std::size_t> accepted{0};
    TFileStream stream(path_);
    std::thread transfer([&] {
        for (std::size_t at = 0; at < bytes.size(); at += Part) {
            stream.Write(bytes.data() + at, Part);
            accepted += Part;
        }
        stream.Close();
    });
    WaitUntilStill(accepted);
    EXPECT_GE(accepted.load(), QueueBytes - Block);
    EXPECT_LE(accepted.load(), 8u * 1024 * 1024);
    const std::string written = Drain();
    transfer.join();
    EXPECT_TRUE(written == bytes) << "the file differs from the bytes written";
}

// What is still queued when a transfer is given up is dropped, not written out; the stream
// is closed for good.
TEST_F(SlowDisk, AbandonDropsWhatWaitsForTheDisk) {
    std::uint32_t seed = 4;
    const std::string bytes = Pattern(QueueBytes, seed);
    TFileStream stream(path_);
    std::atomic<bool> abandoning{false};
    std::thread transfer([&] {
        stream.Write(bytes.data(), bytes.size());  // fills every buffer; waits for none
        abandoning = true;
        stream.Abandon();
    });
    // The disk moves again only once Abandon is under way: it waits for the write in progress
    // (a block at most) and no longer.
    while (!abandoning)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string written = Drain();
    transfer.join();
    EXPECT_LE(written.size(), Block);
    EXPECT_EQ(written, bytes.substr(0, written.size()));
    EXPECT_THROW(stream.Write("x", 1), std::runtime_error);
    EXPECT_NO_THROW(stream.Close());
}

}  // namespace
