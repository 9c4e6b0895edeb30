#pragma once

#include <memory>
#include <string>

#include "blockwriter.h"
#include "httpclient.h"

// A file opened for writing, created anew or truncated (the component library's fmCreate).
// Write gathers the bytes into large blocks and hands each full one to a writing thread, so the
// caller never waits for the disk unless several blocks are already waiting for it
// (blockwriter.h). The file is complete and closed when Close returns.
class TFileStream : public OutputStream {
  public:
    // Throws std::runtime_error when the file cannot be created.
    explicit TFileStream(const std::string& path);
    // Writes out what is left and closes the file, silently: Close is the place to learn
    // about a failed write.
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // Throws once an earlier block could not be written, so a transfer stops at a full disk.
    void Write(const char* data, std::size_t size) override;
    // Writes out the rest and closes the file. Throws when any byte did not reach the file.
    void Close();
    // Closes the file without writing what still waits for the disk; the file is left
    // incomplete, for the caller to delete. Never throws. For a failed or stopped transfer.
    void Abandon();

  private:
    std::string path_;
    BlockWriter::Block filling_;           // the block Write is filling
    std::unique_ptr<BlockWriter> writer_;  // null once closed or abandoned
};
