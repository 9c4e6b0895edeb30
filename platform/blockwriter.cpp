#include "blockwriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

static_assert(BlockWriter::BlockSize * BlockWriter::MaxBlocks <= 8 * 1024 * 1024,
              "the buffers of one file stay within 8 MiB");

// Past this much of a file, blocks go to the file in small writes. Once gigabytes of a file
// are waiting in the page cache, Linux charges large writes far more kernel time than small
// ones.
constexpr std::uint64_t LargeFileSize = 1ull << 30;
constexpr std::size_t LargeFileWriteSize = 16 * 1024;

}  // namespace

BlockWriter::BlockWriter(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (...) {
        std::fclose(file_);
        throw;
    }
}

BlockWriter::~BlockWriter() {
    Drop();
}

BlockWriter::Block BlockWriter::TakeEmpty() {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return !free_.empty() || made_ < MaxBlocks || ended_; });
    if (!error_.empty())
        throw std::runtime_error(error_);
    if (ended_)
        throw std::runtime_error("write to a closed file " + path_);
    if (!free_.empty()) {
        Block block = std::move(free_.back());
        free_.pop_back();
        return block;
    }
    ++made_;
    return Block{std::make_unique_for_overwrite<char[]>(BlockSize), 0};
}

void BlockWriter::Queue(Block block) {
    {
        std::lock_guard lock(lock_);
        queued_.push_back(std::move(block));
    }
    changed_.notify_all();
}

void BlockWriter::Finish() {
    End(/*writeTheRest=*/true);
}

void BlockWriter::Drop() {
    try {
        End(/*writeTheRest=*/false);
    } catch (const std::exception&) {
        // Whatever went wrong, the bytes were not wanted.
    }
}

void BlockWriter::End(bool writeTheRest) {
    {
        std::lock_guard lock(lock_);
        if (writeTheRest)
            finishing_ = true;
        else
            dropping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
    if (!file_)
        return;
    std::FILE* file = file_;
    file_ = nullptr;
    queued_.clear();
    const bool closed = std::fclose(file) == 0;
    const int closeError = errno;
    if (!writeTheRest)
        return;
    if (!error_.empty())
        throw std::runtime_error(error_);
    if (!closed)
        throw std::runtime_error("cannot close " + path_ + ": " + std::strerror(closeError));
}

void BlockWriter::Run() {
    for (;;) {
        Block block;
        {
            std::unique_lock lock(lock_);
            changed_.wait(lock, [this] { return !queued_.empty() || finishing_ || dropping_; });
            // Finishing ends here only once the queue is empty; dropping ends at once.
            if (dropping_ || queued_.empty())
                break;
            block = std::move(queued_.front());
            queued_.pop_front();
        }
        std::string error = WriteOut(block);
        const bool failed = !error.empty();
        {
            std::lock_guard lock(lock_);
            block.size = 0;
            free_.push_back(std::move(block));
            if (failed)
                error_ = std::move(error);
        }
        changed_.notify_all();
        if (failed)
            break;
    }
    {
        std::lock_guard lock(lock_);
        ended_ = true;
    }
    changed_.notify_all();
}

// Empty when the block reached the file (or was dropped halfway), else what went wrong.
std::string BlockWriter::WriteOut(const Block& block) {
    std::size_t done = 0;
    while (done < block.size) {
        if (dropping_.load(std::memory_order_relaxed))
            return {};
        const std::size_t limit = written_ >= LargeFileSize ? LargeFileWriteSize : block.size;
        const std::size_t size = std::min(block.size - done, limit);
        if (std::fwrite(block.data.get() + done, 1, size, file_) != size)
            return "cannot write " + path_ + ": " + std::strerror(errno);
        done += size;
        written_ += size;
    }
    return {};
}
