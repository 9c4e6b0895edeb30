#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "httpclient.h"

// A file opened for writing, created anew or truncated (the component library's fmCreate).
// The HTTP client hands over the body in blocks of at most 16 KiB; a large buffer turns them
// into few large writes, which is most of the cost of saving a video.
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
    std::unique_ptr<char[]> buffer_;  // outlives file_: fclose still flushes from it
    std::FILE* file_;
    std::string path_;
};
