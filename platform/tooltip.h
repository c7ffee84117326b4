#pragma once
// Tooltips that appear only for mouse moves relayed to them, after a delay,
// in the colours the dialog asks for.
#include <map>
#include <memory>
#include <string>

#include "platform/wnd.h"

class ToolTipPopup;

class CToolTipCtrl {
 public:
  CToolTipCtrl();
  ~CToolTipCtrl();

  BOOL Create(CWnd* parent, DWORD style = 0);
  BOOL AddTool(CWnd* tool, const std::string& text, const CRect* rect = nullptr, UINT_PTR id = 0);
  void SetDelayTime(UINT milliseconds);
  void SetTipTextColor(COLORREF color);
  void SetTipBkColor(COLORREF color);
  void Activate(BOOL activate);
  void RelayEvent(const MSG* msg);

  // What is shown now ("" when nothing), for the dialog's own checks.
  std::string ShownText() const;
  std::string ToolText(HWND tool) const;
  UINT DelayTime() const { return m_delay; }
  COLORREF TextColor() const { return m_text; }
  COLORREF BackColor() const { return m_back; }

 private:
  HWND ToolAt(HWND widget) const;

  std::map<HWND, std::string> m_tools;
  UINT m_delay = 500;
  COLORREF m_text = RGB(0, 0, 0);
  COLORREF m_back = RGB(255, 255, 225);
  bool m_active = false;
  std::unique_ptr<ToolTipPopup> m_popup;
};
