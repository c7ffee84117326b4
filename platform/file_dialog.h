#pragma once
// The standard open and save dialogs, with "description|pattern|" filter
// strings, a default extension and the overwrite question.
#include <string>

#include "platform/wnd.h"

constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;

class CFileDialog {
 public:
  CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr,
              const char* fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
              CWnd* parent = nullptr);

  // The folder the dialog starts in; by default the file system's own idea.
  void SetInitialFolder(const std::string& folder) { m_initialFolder = folder; }

  // IDOK when the user chose a file, IDCANCEL otherwise.
  int DoModal();
  // The chosen file's full path, as the file system's bytes.
  std::string GetPathName() const { return m_path; }

 private:
  bool m_open;
  std::string m_defaultExtension;
  std::string m_fileName;
  DWORD m_flags;
  std::string m_filter;
  std::string m_initialFolder;
  CWnd* m_parent;
  std::string m_path;
};

// "JPG File(*.jpg)|*.jpg|PNG File(*.png)|*.png||" as the name filters the
// dialog shows, matching extensions in either case.
std::string ToNameFilters(const std::string& filter);
