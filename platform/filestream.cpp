#include "filestream.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::size_t BufferSize = 64 * 1024;

}  // namespace

TFileStream::TFileStream(const std::string& path)
    : buffer_(std::make_unique<char[]>(BufferSize)),
      file_(std::fopen(path.c_str(), "wb")),
      path_(path) {
    if (!file_)
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    std::setvbuf(file_, buffer_.get(), _IOFBF, BufferSize);
}

TFileStream::~TFileStream() {
    if (file_)
        std::fclose(file_);
}

void TFileStream::Write(const char* data, std::size_t size) {
    if (!file_)
        throw std::runtime_error("write to a closed file " + path_);
    if (std::fwrite(data, 1, size, file_) != size)
        throw std::runtime_error("cannot write " + path_ + ": " + std::strerror(errno));
}

void TFileStream::Close() {
    if (!file_)
        return;
    const int result = std::fclose(file_);
    file_ = nullptr;
    if (result != 0)
        throw std::runtime_error("cannot close " + path_ + ": " + std::strerror(errno));
}
