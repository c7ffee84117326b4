#include "camera/recording_recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>

#include "camera/avi_repair.h"
#include "imageio/image_io.h"
#include "imageio/paths.h"

namespace {

// ".Video.avi.XXXXXX.avi", as CreateLockedTemporary names them.
bool IsRecordingTemporary(const std::string& name, const std::string& recording) {
  const std::string prefix = FileNameOf(HiddenTemporaryPrefix(recording));
  const std::string suffix = ".avi";
  if (name.size() != prefix.size() + 6 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  for (std::size_t i = prefix.size(); i < prefix.size() + 6; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// The names of the hidden files in `folder` that look like ours.
std::vector<std::string> Candidates(const std::string& recording) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(FolderOf(recording).c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir))
    if (IsRecordingTemporary(entry->d_name, recording)) names.push_back(entry->d_name);
  ::closedir(dir);
  return names;
}

// "Video (recovered 2026-12-16 10-31).avi", then " 2", " 3" before the
// extension while the name is taken; renamed without replacing anything.
std::string MoveToVisibleName(const std::string& temp, const std::string& recording, time_t lastWritten) {
  const std::string name = FileNameOf(recording);
  const std::string extension = ExtensionOf(name);
  const std::string stem = name.substr(0, name.size() - extension.size());
  char when[32];
  struct tm local;
  ::localtime_r(&lastWritten, &local);
  std::strftime(when, sizeof when, "%Y-%m-%d %H-%M", &local);
  const std::string base = FolderOf(recording) + "/" + stem + " (recovered " + when + ")";
  for (int n = 1; n < 1000; ++n) {
    const std::string path = base + (n == 1 ? "" : " " + std::to_string(n)) + extension;
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return path;
    // A file system without rename flags (NFS, CIFS): a link, which does
    // not replace either, then the hidden name goes.
    if (errno == EINVAL && ::link(temp.c_str(), path.c_str()) == 0) {
      ::unlink(temp.c_str());
      return path;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

// Mends and keeps the recording at `path` when no program holds it; its
// visible path, or empty when there was nothing to keep.
std::string Recover(const std::string& path, const std::string& recording) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  std::string kept;
  struct stat opened, named;
  // Held by a recording in progress, or already renamed by another program
  // that got to it first: not ours to take.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
      opened.st_dev == named.st_dev && opened.st_ino == named.st_ino && S_ISREG(opened.st_mode)) {
    const char* why = nullptr;
    const long frames = RepairCutAvi(fd, &why);
    // A file this repair does not know is kept as it is: its bytes may
    // still be of use.
    if (frames == 0 || (frames < 0 && opened.st_size == 0)) {
      ::unlink(path.c_str());
    } else {
      ::fchmod(fd, NewFileMode());  // a file of the user's, like Video.avi
      ::fsync(fd);
      kept = MoveToVisibleName(path, recording, opened.st_mtime);
      SyncFolderOf(path);
    }
  }
  ::close(fd);
  return kept;
}

}  // namespace

std::vector<std::string> RecoverCutRecordings(const std::string& recording) {
  std::vector<std::string> kept;
  const std::string folder = FolderOf(recording);
  for (const std::string& name : Candidates(recording)) {
    const std::string path = Recover(folder + "/" + name, recording);
    if (!path.empty()) kept.push_back(path);
  }
  return kept;
}
