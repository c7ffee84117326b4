#pragma once
// CWnd and the controls the dialogs bind: thin handles over Qt widgets.
#include <string>

#include "platform/win_types.h"

class CWnd {
 public:
  virtual ~CWnd() = default;

  HWND m_hWnd = nullptr;
  BOOL IsWindow() const { return m_hWnd != nullptr; }

  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  // Rectangle in screen coordinates.
  void GetWindowRect(CRect* rect) const;
  // (0, 0, width, height).
  void GetClientRect(CRect* rect) const;
  void ScreenToClient(CRect* rect) const;
  void SetWindowText(const std::string& text);
  std::string GetWindowText() const;
  BOOL ShowWindow(int command);

  // A modal box owned by this window with an OK button; without a caption
  // it carries the application's name.
  int MessageBox(const std::string& text, const char* caption = nullptr, UINT type = MB_OK);
  // The question before unsaved changes would go, in a box like
  // MessageBox's with the buttons "Save", "Discard" and "Cancel": IDYES to
  // save, IDNO to discard, IDCANCEL to keep them (also Escape and the box's
  // close button).
  int AskToSaveChanges(const std::string& question);
};

class CButton : public CWnd {
 public:
  // A check box's state: BST_CHECKED or BST_UNCHECKED (always that for a push button).
  int GetCheck() const;
  void SetCheck(int state);
};
class CStatic : public CWnd {};

class CComboBox : public CWnd {
 public:
  int AddString(const std::string& text);
  int SetCurSel(int index);
  int GetCurSel() const;
  void ResetContent();
};

class CSliderCtrl : public CWnd {
 public:
  void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
  void SetTicFreq(int frequency);
  int GetPos() const;
};

// The application's name: the executable's file name without extension.
std::string AfxGetAppName();
