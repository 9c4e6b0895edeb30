#include "filestream.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Blocks are gathered into writes of this size: far fewer system calls than the HTTP
// client's 16 KiB blocks, which is most of the cost of saving a video.
constexpr std::size_t BufferSize = 256 * 1024;
// Past this much of a file, blocks go to the file as they come. Once gigabytes of a file are
// waiting in the page cache, Linux charges large writes far more kernel time than small ones
// (a 4 GiB file took twice as long in 64 KiB writes as in 16 KiB ones; bench/README.md).
constexpr std::uint64_t LargeFileSize = 1ull << 30;

// Makes the file only if nothing of its name is there, in one step with the check, so that two
// writers never share a file. Null when it cannot be made; taken says whether that was for a
// name already in use.
std::FILE* CreateNewFile(const std::string& path, bool& taken) {
#ifdef _WIN32
    // Shared for reading and writing as the C library's own files are, so that a scanner may
    // read it as it grows.
    const HANDLE handle =
        CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A folder of that name is refused with a denied access.
        taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        errno = taken ? EEXIST : EACCES;
        return nullptr;
    }
    const int descriptor =
        _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "wb");
    if (!file)
        _close(descriptor);
#else
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        taken = errno == EEXIST;
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "wb");
    if (!file)
        close(descriptor);
#endif
    return file;
}

}  // namespace

TFileStream::TFileStream(const std::string& path, Creation creation)
    : buffer_(std::make_unique<char[]>(BufferSize)), file_(nullptr), path_(path) {
    bool taken = false;
    file_ = creation == NewFile ? CreateNewFile(path, taken) : std::fopen(path.c_str(), "wb");
    if (taken)
        throw NameTaken(path + " is already there");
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
