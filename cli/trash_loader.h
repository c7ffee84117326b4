#pragma once
// orlena-fx reaches the desktop's Trash through its module, opened on first use.
#include <string>

namespace cli {

// Moves the file at `path` to the Trash (platform/trash.h) and returns
// where it went; "" when no trash can take it, or when the module cannot
// be opened, which `problem` then says.
std::string MoveToTrashThroughModule(const std::string& path, std::string* problem);

// Puts back a file that MoveToTrashThroughModule moved to `inTrash`; false
// when it could not.
bool RestoreFromTrashThroughModule(const std::string& inTrash, const std::string& path);

}  // namespace cli
