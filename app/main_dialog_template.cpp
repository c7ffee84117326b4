#include "app/main_dialog_template.h"

#include "app/resource.h"
#include "platform/win_types.h"

const DialogTemplate& MainDialogTemplate() {
  static const DialogTemplate t = [] {
    DialogTemplate d;
    d.caption = "Corvish Orlena";
    // As high as a laptop's screen of 768 pixels holds with a panel and
    // the title bar; the picture frame's place counts only until the first
    // resize, but it is what the window's smallest size must hold whole.
    d.cx = 683;
    d.cy = 400;
    d.appWindow = true;
    d.sizingFrame = true;
    d.minMaxBoxes = true;
    d.fontPointSize = 8;
    d.controls = {
        {ControlKind::PictureFrame, IDC_PICTURE, "", 33, 55, 451, 315, "Photo",
         "The photo being edited. After Mosaic, drag over it with the left mouse button to pixelate it."},
        {ControlKind::DefPushButton, IDOK, "Face Orlena", 80, 9, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Exit", 595, 9, 50, 14},
        {ControlKind::PushButton, IDC_OPEN, "Open", 25, 9, 50, 14},
        {ControlKind::PushButton, IDC_CAMERA, "Camera", 250, 9, 50, 14},
        {ControlKind::Label, -1, "Filter:", 307, 9, 20, 8},
        {ControlKind::ComboBox, IDC_FILTER, "", 343, 9, 61, 90},
        {ControlKind::PushButton, IDC_SAVE, "Save", 465, 9, 50, 14},
        {ControlKind::PushButton, IDC_FACE_SWAP, "Face swap", 136, 9, 50, 14},
        // Below "Face Orlena", in the slider's row: the window keeps its width.
        {ControlKind::PushButton, IDC_SKIN_ONLY, "Skin only", 80, 26, 50, 14},
        {ControlKind::PushButton, IDC_MOSAIC, "Mosaic", 196, 9, 50, 14},
        // The photo's shape, in the row below, under the buttons above.
        {ControlKind::PushButton, IDC_ROTATE_LEFT, "Rotate Left", 136, 26, 50, 14},
        {ControlKind::PushButton, IDC_ROTATE_RIGHT, "Rotate Right", 196, 26, 50, 14},
        {ControlKind::PushButton, IDC_FLIP, "Flip", 250, 26, 50, 14},
        {ControlKind::PushButton, IDC_CROP, "Crop", 307, 26, 50, 14},
        {ControlKind::PushButton, IDC_OIL_PAINT, "Oil Paint", 411, 9, 50, 14},
        {ControlKind::Label, -1, "Brush size:", 413, 30, 48, 8},
        {ControlKind::Trackbar, IDC_BRUSH_SIZE, "", 463, 26, 100, 15},
    };
    return d;
  }();
  return t;
}
