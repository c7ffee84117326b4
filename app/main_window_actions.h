#pragma once
// What the main window's buttons, list and keys do, one row each. A new
// button is a row here and its place in the dialog template.
#include <vector>

#include "app/orlena_dlg.h"
#include "platform/dialog.h"

const std::vector<DialogAction<COrlenaDlg>>& MainWindowActions();
