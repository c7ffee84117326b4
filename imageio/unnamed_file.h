#pragma once
// Files that get a name only once they are complete: until then a crash or
// kill -9 leaves nothing behind, the kernel frees them with the process.
#include <string>

// Opens a new file without a name in `folder` (O_TMPFILE), for reading and
// writing; -1 with errno when it cannot, among others when the file system
// does not offer such files (EOPNOTSUPP; EISDIR on old kernels).
int OpenUnnamedFile(const std::string& folder);

// Gives the unnamed file `fd` a hidden name of its own beside `target`
// (".NAME.XXXXXX" followed by `suffix`, as CreateTemporaryBeside names its
// files) and returns it; empty, with errno, when no name could be linked.
std::string LinkUnnamedFileBeside(int fd, const std::string& target, const std::string& suffix);
