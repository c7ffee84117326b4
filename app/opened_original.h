#pragma once
// The photo file as it was opened. The first save that would replace it
// sends it to the Trash instead, at the last moment, so that "Restore" in a
// file manager brings it back; later saves replace the program's own output
// and keep nothing more.
#include <string>

#include "imageio/image_io.h"
#include "imageio/original_to_trash.h"

class OpenedOriginal {
 public:
  // A photo was opened from `path`.
  void Remember(const std::string& path);
  // The photo has no file of its own any more (a camera picture).
  void Forget();

  // Runs `write`, which replaces a file in one step and calls the hook it
  // is given once the new file is complete. When that replaces
  // the original, the original goes to the Trash then, or is simply
  // replaced where no trash can take it; should the write fail after all,
  // it comes back. Returns what `write` returned.
  bool Write(const std::function<bool(const BeforeReplacing&)>& write);

 private:
  FileIdentity m_identity;
};
