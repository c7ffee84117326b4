#pragma once
#include "app/command_line.h"
#include "platform/winapp.h"

class COrlenaApp : public CWinApp {
 public:
  COrlenaApp();
  int HandleCommandLine(const std::vector<std::string>& args) override;
  BOOL InitInstance() override;

  // Ends the program as "Exit" does, but asks nothing and shows nothing:
  // every window closes, and a recording still open is kept as Video.avi.
  // SIGTERM, SIGINT and SIGHUP come here.
  void EndWithoutAsking();

 private:
  CommandLine m_commandLine;
};

extern COrlenaApp theApp;
