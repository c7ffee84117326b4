#pragma once
#include "platform/winapp.h"

class COrlenaApp : public CWinApp {
 public:
  COrlenaApp();
  BOOL InitInstance() override;
};

extern COrlenaApp theApp;
