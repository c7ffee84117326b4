// "Face swap": the face of a second photo blended into the working image.
#include <iostream>

#include "app/orlena_dlg.h"
#include "app/photo_filter.h"
#include "app/photo_folders.h"
#include "face/landmark_model.h"
#include "platform/cursor.h"
#include "platform/file_dialog.h"

void COrlenaDlg::OnFaceSwap() {
  if (!RequirePhoto()) return;
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kOpenPhotoFilter, nullptr);
  dlg.SetInitialFolder(PhotoDialogFolder());
  if (dlg.DoModal() != IDOK) return;

  fx::EffectArgs args;
  args.donor = dlg.GetPathName();
  args.progress = &std::cout;
  // The model and the detector may still be loading (see orlena_app.cpp).
  const bool waiting = face::FaceSwapPreparing();
  if (waiting) SetCursor(LoadCursor(nullptr, IDC_WAIT));
  cv::Mat swapped;
  try {
    swapped = RunEffect(fx::EffectName::FaceSwap, m_state.Working(), args);
  } catch (const fx::EffectRefused& refused) {
    if (waiting) SetCursor(LoadCursor(nullptr, IDC_ARROW));
    MessageBox(refused.what());
    return;
  }
  if (waiting) SetCursor(LoadCursor(nullptr, IDC_ARROW));
  Change([&](ImageState& next) { next.ReplaceWorking(swapped); }, Fit::kYes);
}
