/*
 * Keeps the last photo folder in the settings and offers it to dialogs only while it still exists.
 */
#include "app/photo_folders.h"

#include <sys/stat.h>

#include "imageio/paths.h"
#include "platform/desktop.h"
#include "platform/settings.h"

namespace {

const char kLastFolder[] = "photos/lastFolder";

bool IsFolder(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a folder counts as one.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string PhotoDialogFolder() {
  const std::string last = ReadSetting(kLastFolder);
  // A folder since removed or unmounted is no place to start.
  if (IsFolder(last)) return last;
  const std::string pictures = PicturesFolder();
  return IsFolder(pictures) ? pictures : std::string();
}

void RememberPhotoFolder(const std::string& path) {
  const std::string folder = FolderOf(path);
  // Photos opened in a row from one folder cause a single settings write.
  if (folder != ReadSetting(kLastFolder)) WriteSetting(kLastFolder, folder);
}
