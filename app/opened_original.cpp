#include "app/opened_original.h"

#include <sys/stat.h>

#include "platform/trash.h"

void OpenedOriginal::Remember(const std::string& path) {
  // The file itself, not its name: a link to it, or the same folder under
  // another path, is still the original.
  struct stat st;
  m_bKnown = ::stat(path.c_str(), &st) == 0;
  m_device = m_bKnown ? st.st_dev : 0;
  m_inode = m_bKnown ? st.st_ino : 0;
}

void OpenedOriginal::Forget() { m_bKnown = false; }

bool OpenedOriginal::IsAt(const std::string& path) const {
  struct stat st;
  return m_bKnown && ::stat(path.c_str(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode;
}

bool OpenedOriginal::Write(const std::string& path,
                           const std::function<bool(const BeforeReplacing&)>& write) {
  if (!IsAt(path)) return write({});
  std::string trashed, target;
  const bool written = write([&](const std::string& replaced) {
    target = replaced;
    trashed = MoveToTrash(replaced);
  });
  if (!written && !trashed.empty()) RestoreFromTrash(trashed, target);
  // Once written, the file there is ours, whether the Trash took the
  // original or not.
  if (written) Forget();
  return written;
}
