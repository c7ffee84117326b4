#include "app/opened_original.h"

#include "platform/trash.h"

void OpenedOriginal::Remember(const std::string& path) { m_identity = FileIdentity::Of(path); }

void OpenedOriginal::Forget() { m_identity = FileIdentity(); }

bool OpenedOriginal::Write(const std::function<bool(const BeforeReplacing&)>& write) {
  const OverOriginal over = WriteOverOriginal(m_identity, {MoveToTrash, RestoreFromTrash}, write);
  // Once written over, the file there is ours, whether the Trash took the
  // original or not.
  if (over.written && over.replacedOriginal) Forget();
  return over.written;
}
