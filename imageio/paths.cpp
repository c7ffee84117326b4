/*
 * Splits paths at their last "/" as plain text, without touching the disk, and finds the running
 * executable's folder through /proc/self/exe.
 */
#include "imageio/paths.h"

#include <unistd.h>

#include <climits>

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& path) {
  const std::string name = FileNameOf(path);
  // Sought in the file name alone, so "a.b/c" has no extension; "a.tar.gz" gives ".gz".
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string HiddenTemporaryPrefix(const std::string& target) {
  const std::string folder = FolderOf(target);
  // The root already ends in its slash: "/a.jpg" gives "/.a.jpg.", "b/a.jpg" gives "b/.a.jpg.".
  return folder + (folder == "/" ? "." : "/.") + FileNameOf(target) + ".";
}

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink cuts a long path short without an error, so a full buffer counts as failure.
  if (length <= 0 || length == static_cast<ssize_t>(sizeof buffer)) return ".";
  return FolderOf(std::string(buffer, static_cast<std::size_t>(length)));
}

// A folder of their own below the program's: a shared object right in
// lib/corvish-orlena/ would make the package call ldconfig for nothing.
std::string ModulesFolder() { return ProgramFolder() + "/modules"; }
