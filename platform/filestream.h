#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "httpclient.h"

// A file opened for writing, created anew or truncated (the component library's fmCreate).
// Small blocks are gathered into large writes until the file is very large (filestream.cpp
// says why). Close writes out the rest and reports a failure; the destructor writes out what it
// can, silently.
class TFileStream : public OutputStream {
  public:
    // Throws std::runtime_error when the file cannot be created.
    explicit TFileStream(const std::string& path);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    void Write(const char* data, std::size_t size) override;
    // Throws when the last bytes cannot be written out.
    void Close();

  private:
    void WriteThrough(const char* data, std::size_t size);
    void Flush();

    std::unique_ptr<char[]> buffer_;
    std::size_t pending_ = 0;    // bytes waiting in buffer_
    std::uint64_t written_ = 0;  // bytes already handed to the file
    std::FILE* file_;
    std::string path_;
};
