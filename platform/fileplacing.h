#pragma once

#include <string>

// Putting a finished file in place, and the folder it goes in. Paths are 8-bit text in the
// system code page.

// Moves source onto target in one step, replacing a file of that name: target is then either
// the old file or the complete new one, never a half-copied mix. False when it could not;
// source is then left where it was.
bool PlaceFile(const std::string& source, const std::string& target);

// Deletes the file; false when there was none or it could not be deleted.
bool RemoveFile(const std::string& path);

// Makes the folder (one level) unless it is there; true when it is there afterwards.
bool MakeFolder(const std::string& path);
