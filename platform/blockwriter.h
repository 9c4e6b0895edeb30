#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Writes blocks to a file on a thread of its own, in the order they are queued, so that the
// thread filling them (the transfer) goes on receiving while the disk takes the last ones.
// The buffers come from a small pool that grows only while the disk is behind: no more than
// MaxBlocks blocks of BlockSize bytes ever exist, whatever the file's size. TFileStream
// (filestream.h) is the only user; bench/README.md says why the path is laid out this way.
class BlockWriter {
  public:
    // One block is one write: far fewer system calls than the HTTP client's 16 KiB pieces,
    // and here larger writes cost more kernel time, not less (bench/README.md has the figures).
    static constexpr std::size_t BlockSize = 256 * 1024;
    // 6 MiB in all: a disk that stalls for a moment does not hold up the transfer.
    static constexpr std::size_t MaxBlocks = 24;

    struct Block {
        std::unique_ptr<char[]> data;  // BlockSize bytes
        std::size_t size = 0;          // bytes filled
    };

    // Takes over an open file and starts the writing thread.
    BlockWriter(std::FILE* file, std::string path);
    // Drops what is still queued, as Drop does.
    ~BlockWriter();
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // An empty block to fill. Waits only while every block is queued for the disk. Throws
    // std::runtime_error once a write has failed, so that the transfer stops early.
    Block TakeEmpty();
    // Hands a filled block to the writing thread; never waits for the disk.
    void Queue(Block block);
    // Writes out everything queued, ends the thread and closes the file. Throws
    // std::runtime_error when a write or the close failed.
    void Finish();
    // Ends the thread after the write under way, drops what is still queued and closes the
    // file. Never throws; for a transfer that failed or was stopped.
    void Drop();

  private:
    void Run();
    std::string WriteOut(const Block& block);
    void End(bool writeTheRest);

    std::FILE* file_;
    const std::string path_;
    std::uint64_t written_ = 0;  // only the writing thread touches it

    std::mutex lock_;
    std::condition_variable changed_;    // a block queued or freed, the end asked for or reached
    std::deque<Block> queued_;           // waiting for the disk, oldest first
    std::vector<Block> free_;            // written, ready to be filled again
    std::size_t made_ = 0;               // blocks allocated so far
    bool finishing_ = false;             // no more blocks will come: write the rest and end
    bool ended_ = false;                 // the writing thread is done
    std::string error_;                  // the first failed write; the thread ends with it
    std::atomic<bool> dropping_{false};  // read between writes, so a drop waits for one only

    std::thread thread_;  // last: it starts once everything above exists
};
