#pragma once

#include <cstdio>
#include <string>

#include "httpclient.h"

// A file opened for writing, created anew or truncated (the component library's fmCreate).
// Writes go straight to the file without a buffer of ours: the HTTP client already hands
// over large blocks.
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
    std::FILE* file_;
    std::string path_;
};
