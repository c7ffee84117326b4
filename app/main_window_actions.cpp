/*
 * Ties each control or command of the main window to the COrlenaDlg method that answers it, with
 * the words for a failure message, the shortcut keys and the tooltip. Rows with a null handler,
 * the slider's and "Exit", are there for their tooltip alone. Save As, undo, redo and the zoom
 * commands have no control in the dialog template, so their rows carry keys and no tooltip.
 */
#include "app/main_window_actions.h"

#include "app/resource.h"

// The ids must be those the dialog template gives its controls, and the notification must suit the
// kind of control: the filter list reports a choice with CBN_SELCHANGE, the buttons a press with
// BN_CLICKED. A command may have several keys, as redo and zoom in do. The tooltips of the two
// rotate buttons spell out their keys, so a changed key has to be changed in both places of the
// row.
const std::vector<DialogAction<COrlenaDlg>>& MainWindowActions() {
  using D = COrlenaDlg;
  // Control, notification, handler, what it does (for the message should it
  // fail), keys, tooltip.
  static const std::vector<DialogAction<D>> actions = {
      {IDOK, BN_CLICKED, &D::OnSmoothSkin, "smooth the photo", {},
       "Remove scars, acne, and make your face more smooth."},
      {IDC_SKIN_ONLY, BN_CLICKED, &D::OnSmoothSkinOnly, "smooth the skin of the face", {},
       "Smooth only the skin of the face; eyes, brows, lips and hair stay sharp."},
      {IDC_OPEN, BN_CLICKED, &D::OnOpen, "open the photo", {"Ctrl+O"}, "Open a picture to edit."},
      {IDC_CAMERA, BN_CLICKED, &D::OnCamera, "take the camera's picture", {},
       "It is used to take pictures and record videos, and videos can add special effects."},
      {IDC_FILTER, CBN_SELCHANGE, &D::OnFilterSelChange, "apply the filter", {},
       "Choose a filter; \"None\" brings back the photo"},
      {IDC_SAVE, BN_CLICKED, &D::OnSave, "save the photo", {"Ctrl+S"},
       "Save the image. It will not change the size of the original image."},
      {ID_FILE_SAVE_AS, BN_CLICKED, &D::OnSaveAs, "save the photo under another name", {"Ctrl+Shift+S"}},
      {IDC_FACE_SWAP, BN_CLICKED, &D::OnFaceSwap, "swap the face", {},
       "Open a photo which has a face to swap face in your opened photo."},
      {IDC_MOSAIC, BN_CLICKED, &D::OnMosaic, "start the mosaic brush", {},
       "Hold the left button of the mouse and move to add the mosaic."},
      {IDC_OIL_PAINT, BN_CLICKED, &D::OnOilPaint, "paint the photo in oil", {},
       "Select the size of the brush. Click here. Turn the photo into oil painting. "},
      {IDC_ROTATE_LEFT, BN_CLICKED, &D::OnRotateLeft, "turn the photo", {"Ctrl+Shift+R"},
       "Turn the photo a quarter turn to the left (Ctrl+Shift+R)."},
      {IDC_ROTATE_RIGHT, BN_CLICKED, &D::OnRotateRight, "turn the photo", {"Ctrl+R"},
       "Turn the photo a quarter turn to the right (Ctrl+R)."},
      {IDC_FLIP, BN_CLICKED, &D::OnFlip, "mirror the photo", {}, "Mirror the photo from left to right."},
      {IDC_CROP, BN_CLICKED, &D::OnCrop, "crop the photo", {},
       "Draw a frame over the photo; Enter crops the photo to it, Escape leaves."},
      {ID_EDIT_UNDO, BN_CLICKED, &D::OnUndo, "undo the last change", {"Ctrl+Z"}},
      {ID_EDIT_REDO, BN_CLICKED, &D::OnRedo, "redo the change", {"Ctrl+Shift+Z", "Ctrl+Y"}},
      {ID_VIEW_ZOOM_FIT, BN_CLICKED, &D::OnZoomFit, "fit the photo to the window", {"Ctrl+0"}},
      {ID_VIEW_ZOOM_100, BN_CLICKED, &D::OnZoom100, "show the photo at 100 %", {"Ctrl+1"}},
      {ID_VIEW_ZOOM_200, BN_CLICKED, &D::OnZoom200, "show the photo at 200 %", {"Ctrl+2"}},
      {ID_VIEW_ZOOM_IN, BN_CLICKED, &D::OnZoomIn, "zoom in", {"Ctrl++", "Ctrl+="}},
      {ID_VIEW_ZOOM_OUT, BN_CLICKED, &D::OnZoomOut, "zoom out", {"Ctrl+-"}},
      // The slider only says what it is for; "Oil Paint" reads it.
      {IDC_BRUSH_SIZE, 0, nullptr, nullptr, {}, "The brush size of Oil Paint, from 1 (fine) to 8 (coarse)."},
      // "Exit", Escape and the close box take the dialog's own cancel.
      {IDCANCEL, BN_CLICKED, nullptr, nullptr, {}, "Exit the application."},
  };
  // Built on the first call and the same table on later ones, so callers may keep the reference.
  return actions;
}
