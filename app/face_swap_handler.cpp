// "Face swap": the face of a second photo blended into the working image.
#include <iostream>

#include "app/orlena_dlg.h"
#include "app/photo_filter.h"
#include "app/photo_folders.h"
#include "imageio/paths.h"
#include "platform/background_work.h"
#include "platform/file_dialog.h"

void COrlenaDlg::OnFaceSwap() {
  if (!RequirePhoto()) return;
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, kOpenPhotoFilter, nullptr);
  dlg.SetInitialFolder(PhotoDialogFolder());
  if (dlg.DoModal() != IDOK) return;

  fx::EffectArgs args;
  args.donor = dlg.GetPathName();
  args.progress = &std::cout;
  // Off the window's thread: the model and the detector may still be
  // loading (see orlena_app.cpp), and a large photo takes its time.
  const cv::Mat photo = m_state.Working();
  cv::Mat swapped;
  std::string refused;
  RunWithProgress(*this, "Swapping in the face of \"" + FileNameOf(args.donor) + "\"\u2026",
                  [&](const CancelCheck&) {
                    try {
                      swapped = RunEffect(fx::EffectName::FaceSwap, photo, args);
                    } catch (const fx::EffectRefused& e) {
                      refused = e.what();
                    }
                  });
  if (!refused.empty()) {
    MessageBox(refused);
    return;
  }
  Change(
      [&](ImageState& next) {
        next.ApplyEffect(fx::NamedEffect(fx::EffectName::FaceSwap), args, swapped);
        next.EndMosaic();
      },
      Fit::kYes);
}
