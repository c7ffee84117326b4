#pragma once
// Modal dialogs built from a template, with controls bound by id and rows
// of actions from (control id, notification) to member handlers.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/dialog_template.h"
#include "platform/wnd.h"

class DialogWindow;
class CDialogEx;

class CDataExchange {
 public:
  explicit CDataExchange(CDialogEx* dialog) : m_pDlgWnd(dialog) {}
  CDialogEx* m_pDlgWnd;
};

// Binds `control` to the dialog's control with id `id`.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

// A key combination, as Qt writes it ("Ctrl+Shift+Z"), that sends a command
// to the dialog whatever control has the keyboard focus.
struct Accelerator {
  const char* keys;
  int id;
};

// One thing the user can do in a dialog, said in one row: the control (or
// the command only keys send) and its notification, the handler, what the
// handler does as a user would say it ("apply the filter") for the message
// should it fail, the keys that send it, and its control's tooltip. A row
// without a handler leaves the command to the dialog's own (the cancel
// button's), and only gives its control a tooltip.
template <class Dialog>
struct DialogAction {
  int id;
  UINT notification;
  void (Dialog::*handler)();
  const char* what = nullptr;
  std::array<const char*, 2> keys = {};  // up to two; unused ones null
  const char* tooltip = nullptr;
};

// Runs the handler of the row for (id, notification), guarded; false when
// no row handles it.
template <class Dialog, class Actions>
bool DispatchAction(Dialog* dialog, const Actions& actions, int id, UINT notification) {
  for (const DialogAction<Dialog>& row : actions) {
    if (row.id == id && row.notification == notification && row.handler) {
      dialog->CallHandler(row.what, [&] { (dialog->*row.handler)(); });
      return true;
    }
  }
  return false;
}

// The keys of every row, each sending its row's command.
template <class Actions>
std::vector<Accelerator> AcceleratorsOf(const Actions& actions) {
  std::vector<Accelerator> accelerators;
  for (const auto& row : actions)
    for (const char* keys : row.keys)
      if (keys) accelerators.push_back({keys, row.id});
  return accelerators;
}

class CDialogEx : public CWnd {
 public:
  explicit CDialogEx(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);
  ~CDialogEx() override;
  CDialogEx(const CDialogEx&) = delete;
  CDialogEx& operator=(const CDialogEx&) = delete;

  // Builds the window from the template, initialises it and runs its loop
  // until EndDialog; the window and its controls are gone when it returns.
  // A dialog blocks the other windows meanwhile; the program's own window
  // (the template's appWindow) blocks nothing.
  int DoModal();
  void EndDialog(int result);
  // Whether DoModal's loop runs (initialisation is over, the end not come).
  bool InLoop() const { return m_inLoop; }

  CWnd* GetDlgItem(int id);
  void SetBackgroundColor(COLORREF color, BOOL repaint = TRUE);
  void SetIcon(const std::string& iconPath, BOOL bigIcon);
  UINT_PTR SetTimer(UINT_PTR id, UINT milliseconds);
  BOOL KillTimer(UINT_PTR id);
  UINT TimerPeriod(UINT_PTR id) const;  // 0 when not running
  const DialogTemplate& Template() const { return m_template; }
  // Where the template's controls stand in the client area, in pixels,
  // leaving out its picture frames, which the window places itself.
  const CRect& ControlsRect() const { return m_controlsRect; }
  // Files dropped from a file manager go to OnDropFiles; other drops are
  // refused (the pointer shows it).
  void DragAcceptFiles(BOOL accept = TRUE);

  // Keys that send commands (as BN_CLICKED) while the window is active,
  // before the focused control sees them.
  void SetAccelerators(std::vector<Accelerator> accelerators) { m_accelerators = std::move(accelerators); }

  // Runs one handler of this dialog. Every call from the window system into
  // the dialog comes through here, so that an exception thrown inside a
  // handler (no memory, a library error) cannot end the program: what the
  // handler changed is put back (PrepareRollback), a message box says what
  // failed, and the program goes on. False when the handler failed.
  bool CallHandler(const char* action, const std::function<void()>& handler);

  // What the window framework calls; the dialogs override them.
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange* pDX);
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnTimer(UINT_PTR id);
  // A control notification; true when the message map handled it.
  virtual bool OnCommand(int id, UINT notification);
  virtual void OnOK();
  virtual void OnCancel();
  // The window is about to go, controls still in place.
  virtual void OnDestroy();
  // Local files dropped on the window, in the order the file manager gave.
  virtual void OnDropFiles(const std::vector<std::string>& paths);
  // Called before each handler: returns what puts the dialog back as it is
  // now, should the handler fail. The default keeps nothing.
  virtual std::function<void()> PrepareRollback();

 private:
  friend class DialogWindow;
  friend void DDX_Control(CDataExchange*, int, CWnd&);

  void CreateControls();
  void RouteCommand(int id, UINT notification);
  bool RouteAccelerator(int key, int modifiers);
  void ApplyDynamicLayout();
  void DestroyWindow();
  int RunUntilEnded();

  DialogTemplate m_template;
  CWnd* m_pParentWnd;
  COLORREF m_background = 0;
  DialogWindow* m_window = nullptr;
  std::map<int, CWnd> m_items;
  std::vector<CWnd*> m_bound;
  std::map<UINT_PTR, int> m_timers;  // our id -> Qt timer id
  std::map<UINT_PTR, UINT> m_timerPeriods;
  bool m_ended = false;
  bool m_inLoop = false;
  int m_endResult = IDCANCEL;
  CRect m_initialClient;
  CRect m_controlsRect;
  std::map<int, CRect> m_initialItemRects;
  std::vector<Accelerator> m_accelerators;
  bool m_acceptFiles = false;
};
