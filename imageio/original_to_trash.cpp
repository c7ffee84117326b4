/*
 * Recognises the original by device and inode at the moment a write is about to replace it,
 * trashes it from inside the write's hook, and puts it back if the write then reports failure.
 */
#include "imageio/original_to_trash.h"

#include <sys/stat.h>

FileIdentity FileIdentity::Of(const std::string& path) {
  struct stat st;
  FileIdentity id;
  id.known = ::stat(path.c_str(), &st) == 0;
  id.device = id.known ? st.st_dev : 0;
  id.inode = id.known ? st.st_ino : 0;
  return id;
}

bool FileIdentity::SameAs(const FileIdentity& other) const {
  // Two failed stats both hold 0 and 0, so without the known flags they would match.
  return known && other.known && device == other.device && inode == other.inode;
}

OverOriginal WriteOverOriginal(const FileIdentity& original, const TrashWay& trash,
                               const std::function<bool(const BeforeReplacing&)>& write) {
  OverOriginal result;
  std::string target;
  result.written = write([&](const std::string& replaced) {
    if (!FileIdentity::Of(replaced).SameAs(original)) return;
    result.replacedOriginal = true;
    target = replaced;
    result.trashed = trash.move(replaced);
  });
  if (!result.written && !result.trashed.empty()) result.restoreFailed = !trash.restore(result.trashed, target);
  return result;
}
