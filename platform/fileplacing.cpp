#include "fileplacing.h"

#ifdef _WIN32

#include <windows.h>

// The 8-bit calls, so that a path in the system code page means the file it names.

bool PlaceFile(const std::string& source, const std::string& target) {
    return MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RemoveFile(const std::string& path) {
    return DeleteFileA(path.c_str()) != 0;
}

bool MakeFolder(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr))
        return true;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

#else

#include <filesystem>
#include <system_error>

bool PlaceFile(const std::string& source, const std::string& target) {
    std::error_code error;
    std::filesystem::rename(source, target, error);
    return !error;
}

bool RemoveFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::remove(path, error);
}

bool MakeFolder(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return true;
    return std::filesystem::create_directory(path, error);
}

#endif
