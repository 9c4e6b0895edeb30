#include "filestream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

TFileStream::TFileStream(const std::string& path) : path_(path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
    // The buffering is ours (see Write); the C library passes every write straight through.
    std::setvbuf(file, nullptr, _IONBF, 0);
    writer_ = std::make_unique<BlockWriter>(file, path);
}

TFileStream::~TFileStream() {
    try {
        Close();
    } catch (const std::exception&) {
        // There is nobody to tell here (see Close).
    }
}

void TFileStream::Write(const char* data, std::size_t size) {
    if (!writer_)
        throw std::runtime_error("write to a closed file " + path_);
    while (size > 0) {
        if (!filling_.data)
            filling_ = writer_->TakeEmpty();
        const std::size_t part = std::min(size, BlockWriter::BlockSize - filling_.size);
        std::memcpy(filling_.data.get() + filling_.size, data, part);
        filling_.size += part;
        data += part;
        size -= part;
        if (filling_.size == BlockWriter::BlockSize)
            writer_->Queue(std::exchange(filling_, {}));
    }
}

void TFileStream::Close() {
    if (!writer_)
        return;
    const std::unique_ptr<BlockWriter> writer = std::move(writer_);
    if (filling_.size > 0)
        writer->Queue(std::exchange(filling_, {}));
    writer->Finish();
}

void TFileStream::Abandon() {
    if (!writer_)
        return;
    writer_->Drop();
    writer_.reset();
}
