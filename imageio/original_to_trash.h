#pragma once
// Writing over the original photo without losing it: the original goes to
// the Trash at the last moment, once the new file is complete, and comes
// back should the write fail after all. The window's first Save and an
// orlena-fx output that is its own input share this; each hands in its own
// way to the Trash.
#include <functional>
#include <string>
#include <sys/types.h>

#include "imageio/image_io.h"

// The file itself, not its name: `a.png`, `./a.png`, a symbolic link to it
// and a hard link of it are all the same file.
struct FileIdentity {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;

  static FileIdentity Of(const std::string& path);
  bool SameAs(const FileIdentity& other) const;
};

// Moves a file to the Trash and returns where it went ("" when no trash
// can take it), and puts it back.
struct TrashWay {
  std::function<std::string(const std::string& path)> move;
  std::function<bool(const std::string& inTrash, const std::string& path)> restore;
};

struct OverOriginal {
  bool written = false;
  bool replacedOriginal = false;  // the write took the original's place
  std::string trashed;            // where the original went; "" when no trash took it
  bool restoreFailed = false;     // the write failed and the original stayed in the Trash
};

// Runs `write`, which replaces a file in one step and calls the hook it is
// given once the new file is complete. When the file it replaces is
// `original`, the original goes to the Trash then, or is simply replaced
// where no trash can take it.
OverOriginal WriteOverOriginal(const FileIdentity& original, const TrashWay& trash,
                               const std::function<bool(const BeforeReplacing&)>& write);
