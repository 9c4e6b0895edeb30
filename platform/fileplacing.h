#pragma once

#include <chrono>
#include <functional>
#include <string>

// Putting a finished file in place, and the folder it goes in. Paths are 8-bit text in the
// system code page.

enum class Placing {
    Placed,  // target is the complete new file; source is gone
    Held,    // target is a file another program keeps open: it stays the old one
    Failed,  // anything else (no such folder, a folder of that name, ...)
};

// How long a target held by another program (a player, a virus scanner) is waited for.
constexpr std::chrono::milliseconds PlacingPatience{2000};

// Moves source onto target in one step, replacing a file of that name: target is then either
// the old file or the complete new one, never a half-copied mix. On Windows a target that
// another program holds open is tried again for up to patience, unless giveUp says to stop
// (it is asked before each new try). Unless Placed, source is left where it was.
Placing PlaceFile(const std::string& source, const std::string& target,
                  std::chrono::milliseconds patience = PlacingPatience,
                  const std::function<bool()>& giveUp = {});

// Deletes the file; false when there was none or it could not be deleted.
bool RemoveFile(const std::string& path);

// Makes the folder (one level) unless it is there; true when it is there afterwards.
bool MakeFolder(const std::string& path);
