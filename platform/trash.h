#pragma once
// The desktop's Trash, laid out as every file manager reads it: a file put
// there can be restored to where it was.
#include <string>

// Moves the file at `path` to the Trash of the mount it lies on and returns
// where it went; "" when no trash can take it (a read-only or foreign
// filesystem, no writable data folder).
std::string MoveToTrash(const std::string& path);

// Puts a file that MoveToTrash moved to `inTrash` back at `path` and removes
// its entry from the Trash; false when it could not.
bool RestoreFromTrash(const std::string& inTrash, const std::string& path);
