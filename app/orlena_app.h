/*
 * HandleCommandLine must run first: InitInstance takes the camera sources and photo from what it
 * parsed.
 */
#pragma once
#include "app/command_line.h"
#include "platform/winapp.h"

class COrlenaApp : public CWinApp {
 public:
  COrlenaApp();
  int HandleCommandLine(const std::vector<std::string>& args) override;
  BOOL InitInstance() override;

 private:
  CommandLine m_commandLine;
};

extern COrlenaApp theApp;
