#pragma once
#include "platform/dialog_template.h"

// Template 102: the main window "Corvish Orlena".
const DialogTemplate& MainDialogTemplate();
