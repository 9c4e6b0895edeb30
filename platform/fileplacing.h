#pragma once

#include <chrono>
#include <functional>
#include <string>

// Putting a finished file in place, and the folder it goes in. Paths are 8-bit text in the
// system code page.

enum class Placing {
    Placed,    // target is the complete new file; source is gone
    Held,      // another program keeps source or target open: both stay as they were
    ReadOnly,  // the target is a read-only file, which no wait changes: both stay as they were
    Failed,    // anything else (no such folder, a folder of that name, ...)
};

// How long a file held by another program is waited for. A virus scanner or a search indexer
// opens a freshly written video to read it through, which for a large one takes seconds.
constexpr std::chrono::milliseconds DefaultPlacingPatience{10000};

// Moves source onto target in one step, replacing a file of that name: target is then either
// the old file or the complete new one, never a half-copied mix. On Windows, while another
// program holds either file open, it is tried again for up to patience, unless giveUp says to
// stop (it is asked every few tens of milliseconds meanwhile); a read-only target is not waited
// for. Unless Placed, source is left where it was.
Placing PlaceFile(const std::string& source, const std::string& target,
                  std::chrono::milliseconds patience = DefaultPlacingPatience,
                  const std::function<bool()>& giveUp = {});

#ifdef _WIN32
// Whether the move's refusal (its GetLastError) means that another program has one of the two
// files open and will let go of it: the files' attributes as GetFileAttributesA gives them
// (INVALID_FILE_ATTRIBUTES for none) tell such a refusal from one that no wait changes, a
// read-only target among them. Each is a DWORD; the header leaves <windows.h> and its macros to
// the files that need them.
bool HeldByAnotherProgram(unsigned long error, unsigned long sourceAttributes,
                          unsigned long targetAttributes);
#endif

// How long a partial download that another program holds is tried to be deleted. A virus
// scanner opens a fresh file as soon as it is written to; once the writing stops it soon lets
// go. Well within the few seconds a closing window waits for its transfer to end.
constexpr std::chrono::milliseconds PartialFilePatience{2000};

// Deletes the file; false when there was none or it could not be deleted. On Windows, while
// another program holds it open, it is tried again for up to patience.
bool RemoveFile(const std::string& path, std::chrono::milliseconds patience = {});

// Makes the folder (one level) unless it is there; true when it is there afterwards.
bool MakeFolder(const std::string& path);
