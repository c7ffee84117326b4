#pragma once
// The application object: one global instance whose InitInstance runs the
// program's dialogs.
#include <functional>
#include <string>
#include <vector>

#include "platform/wnd.h"

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // The arguments after the program's name, before the window system
  // starts: returns an exit status to end at once (--help, --version, a
  // wrong option), or -1 to go on.
  virtual int HandleCommandLine(const std::vector<std::string>& args);

  // Returns FALSE when the program should end instead of running a
  // message loop of its own.
  virtual BOOL InitInstance();
  virtual int ExitInstance() { return 0; }

  CWnd* m_pMainWnd = nullptr;
};

CWinApp* AfxGetApp();

// Starts the window system and runs the global application object.
int AfxWinMain(int argc, char** argv);

// Runs `work` once the main window (m_pMainWnd) is on screen, with
// everything its OnInitDialog made, after the event loop has drawn it.
void CallWhenShown(std::function<void()> work);

// The desktop entry the windows belong to (its file name without
// ".desktop"), by which Wayland compositors find their icon.
void SetDesktopEntryName(const char* appId);
