#include "filestream.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

// Blocks are gathered into writes of this size: far fewer system calls than the HTTP
// client's 16 KiB blocks, which is most of the cost of saving a video.
constexpr std::size_t BufferSize = 256 * 1024;
// Past this much of a file, blocks go to the file as they come. Once gigabytes of a file are
// waiting in the page cache, Linux charges large writes far more kernel time than small ones
// (a 4 GiB file took twice as long in 64 KiB writes as in 16 KiB ones; bench/README.md).
constexpr std::uint64_t LargeFileSize = 1ull << 30;

}  // namespace

TFileStream::TFileStream(const std::string& path)
    : buffer_(std::make_unique<char[]>(BufferSize)),
      file_(std::fopen(path.c_str(), "wb")),
      path_(path) {
    if (!file_)
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    // The buffering is ours (see Write); the C library passes every write straight through.
    std::setvbuf(file_, nullptr, _IONBF, 0);
}

TFileStream::~TFileStream() {
    if (!file_)
        return;
    try {
        Flush();
    } catch (const std::exception&) {
        // Close is the place to learn about a failed write; here there is nobody to tell.
    }
    std::fclose(file_);
}

void TFileStream::WriteThrough(const char* data, std::size_t size) {
    if (std::fwrite(data, 1, size, file_) != size)
        throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
    written_ += size;
}

void TFileStream::Flush() {
    if (pending_ == 0)
        return;
    const std::size_t size = pending_;
    pending_ = 0;
    WriteThrough(buffer_.get(), size);
}

void TFileStream::Write(const char* data, std::size_t size) {
    if (!file_)
        throw std::runtime_error("write to a closed file " + path_);
    if (written_ + pending_ >= LargeFileSize || size >= BufferSize) {
        Flush();
        WriteThrough(data, size);
        return;
    }
    if (pending_ + size > BufferSize)
        Flush();
    std::memcpy(buffer_.get() + pending_, data, size);
    pending_ += size;
}

void TFileStream::Close() {
    if (!file_)
        return;
    std::FILE* file = file_;
    try {
        Flush();
    } catch (...) {
        file_ = nullptr;
        std::fclose(file);
        throw;
    }
    file_ = nullptr;
    if (std::fclose(file) != 0)
        throw std::runtime_error("cannot close " + path_ + ": " + std::strerror(errno));
}
