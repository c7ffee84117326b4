#pragma once
#include "platform/dialog_template.h"

// Template 130: the camera window, resizable, buttons fixed.
const DialogTemplate& CameraDialogTemplate();
