#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "httpclient.h"

// A file opened for writing: created anew or truncated (the component library's fmCreate), or
// made only where no file of its name is yet (NewFile). Small blocks are gathered into large writes
// until the file is very large (filestream.cpp says why). Close writes out the rest and reports a
// failure; the destructor writes out what it can, silently.
class TFileStream : public OutputStream {
  public:
    enum Creation {
        CreateOrTruncate,  // fmCreate
        NewFile,           // made by this call or not at all: nobody else's file is ever opened
    };
    // Throws std::runtime_error when the file cannot be created; NameTaken when NewFile finds
    // something of that name already there.
    explicit TFileStream(const std::string& path, Creation creation = CreateOrTruncate);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    void Write(const char* data, std::size_t size) override;
    // Throws when the last bytes cannot be written out.
    void Close();
    // The bytes written so far, gathered ones included.
    std::uint64_t Size() const { return written_ + pending_; }

    class NameTaken : public std::runtime_error {
        using std::runtime_error::runtime_error;
    };

  private:
    void WriteThrough(const char* data, std::size_t size);
    void Flush();

    std::unique_ptr<char[]> buffer_;
    std::size_t pending_ = 0;    // bytes waiting in buffer_
    std::uint64_t written_ = 0;  // bytes already handed to the file
    std::FILE* file_;
    std::string path_;
};
