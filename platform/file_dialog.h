#pragma once
// The standard open and save dialogs, with "description|pattern|" filter
// strings, a default extension and the overwrite question.
#include <string>
#include <vector>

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

  // A save dialog that also offers the size to write: the photo's own
  // (`width` x `height`), or one of kSaveLongSides as its longest side, each
  // named with the size it gives. The photo's own size is chosen at first.
  void OfferSizes(int width, int height);

  // IDOK when the user chose a file, IDCANCEL otherwise.
  int DoModal();
  // The chosen file's full path, as the file system's bytes.
  std::string GetPathName() const { return m_path; }
  // The longest side chosen, in pixels; 0 for the photo's own size.
  int GetLongSide() const { return m_longSide; }

 private:
  bool m_open;
  std::string m_defaultExtension;
  std::string m_fileName;
  DWORD m_flags;
  std::string m_filter;
  std::string m_initialFolder;
  CWnd* m_parent;
  std::string m_path;
  int m_width = 0, m_height = 0;  // the photo's size, when sizes are offered
  int m_longSide = 0;
};

// The longest sides a save offers besides the photo's own size: a large
// print, the common screens, what messengers and sites resize to.
extern const std::vector<int> kSaveLongSides;

// "JPG File(*.jpg)|*.jpg|PNG File(*.png)|*.png||" as the name filters the
// dialog shows, matching extensions in either case.
std::string ToNameFilters(const std::string& filter);
