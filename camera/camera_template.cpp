#include "camera/camera_template.h"

#include "camera/camera_resource.h"
#include "platform/win_types.h"

const DialogTemplate& CameraDialogTemplate() {
  static const DialogTemplate t = [] {
    DialogTemplate d;
    d.caption = "Camera";
    d.cx = 580;
    d.cy = 382;
    d.fontPointSize = 8;
    d.controls = {
        // Which camera: the list stands first in the row, at the left, and
        // has the keyboard at opening, so Tab goes on along the row; Enter
        // there still presses "Take a Picture", the default button.
        {ControlKind::Label, -1, "Camera:", 7, 17, 26, 8},
        {ControlKind::ComboBox, IDC_CAMERA_LIST, "", 34, 15, 82, 100},
        {ControlKind::DefPushButton, IDOK, "Take a Picture", 121, 15, 50, 14},
        {ControlKind::PushButton, IDCANCEL, "Close", 336, 15, 50, 14},
        {ControlKind::PictureFrame, IDC_VIDEO, "", 33, 37, 486, 263, "Camera picture",
         "The camera's live picture, as Take a Picture and Record take it."},
        {ControlKind::PushButton, IDC_LIVE_SMOOTHING, "Face Orlena", 182, 15, 50, 14},
        // What the smoothing keeps to, beside it.
        {ControlKind::CheckBox, IDC_LIVE_SKIN_ONLY, "Skin only", 235, 17, 42, 10},
        {ControlKind::PushButton, IDC_RECORD, "Record", 281, 15, 50, 14},
        // The filter on the live picture, with its label before it.
        {ControlKind::Label, -1, "Filter:", 393, 17, 22, 8},
        {ControlKind::ComboBox, IDC_LIVE_FILTER, "", 416, 15, 70, 150},
        // The live picture offered to other programs as a camera.
        {ControlKind::CheckBox, IDC_SHARE_CAMERA, "Share as a camera", 493, 17, 80, 10},
        // Where else it goes; shown only where a v4l2loopback device exists.
        {ControlKind::Label, IDC_SHARE_TARGET_LABEL, "Share to:", 7, 357, 30, 8},
        {ControlKind::ComboBox, IDC_SHARE_TARGET, "", 40, 355, 200, 100},
    };
    // The layout makes the window resizable; the size handler then places
    // the picture area itself.
    d.dynamicLayout = {
        {IDOK, 0, 0, 0, 0},
        {IDCANCEL, 0, 0, 0, 0},
        {IDC_VIDEO, 100, 100, 100, 100},
        {IDC_LIVE_SMOOTHING, 0, 0, 0, 0},
        {IDC_LIVE_SKIN_ONLY, 0, 0, 0, 0},
        {IDC_RECORD, 0, 0, 0, 0},
        {IDC_CAMERA_LIST, 0, 0, 0, 0},
        {IDC_LIVE_FILTER, 0, 0, 0, 0},
        {IDC_SHARE_CAMERA, 0, 0, 0, 0},
        {IDC_SHARE_TARGET_LABEL, 0, 100, 0, 0},
        {IDC_SHARE_TARGET, 0, 100, 0, 0},
    };
    return d;
  }();
  return t;
}
