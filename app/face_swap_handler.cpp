// "Face swap": the face of a second photo blended into the working image.
#include <iostream>
#include <memory>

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
  // loading (see orlena_app.cpp), and a large photo takes its time. The job
  // runs on a copy of the picture and of the arguments.
  // The faces it blended come back with the picture: the step keeps them,
  // and "Save" blends the same face again at the photo's size.
  struct Swapped {
    cv::Mat picture;
    std::shared_ptr<const fx::SwapFaces> faces;
    std::string refused;
  };
  const WorkOutcome<Swapped> swapped = RunWithProgress(
      *this, "Swapping in the face of \"" + FileNameOf(args.donor) + "\"\u2026", Cancel::kOffered,
      [photo = m_state.Working(), args, run = m_runEffect](const CancelCheck&) mutable {
        Swapped s;
        args.facesFound = &s.faces;
        try {
          s.picture = run(fx::NamedEffect(fx::EffectName::FaceSwap), photo, args);
        } catch (const fx::EffectRefused& e) {
          s.refused = e.what();
        }
        return s;
      });
  // Cancelled: the picture stays as it was.
  if (swapped.cancelled) return;
  if (!swapped.result.refused.empty()) {
    MessageBox(swapped.result.refused);
    return;
  }
  args.faces = swapped.result.faces;
  Change(
      [&](ImageState& next) {
        next.ApplyEffect(fx::NamedEffect(fx::EffectName::FaceSwap), args, swapped.result.picture);
        next.EndMosaic();
      },
      Fit::kYes);
}
