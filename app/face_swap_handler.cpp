// "Face swap": the face of a second photo blended into the working image.
#include <iostream>

#include "app/orlena_dlg.h"
#include "platform/file_dialog.h"

void COrlenaDlg::OnFaceSwap() {
  if (!RequirePhoto()) return;
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  "JPG File(*.jpg)|*.jpg|PNG File(*.png)|*.png|bmp File(*.bmp)|*.bmp||", nullptr);
  if (dlg.DoModal() != IDOK) return;

  fx::EffectArgs args;
  args.donor = dlg.GetPathName();
  args.progress = &std::cout;
  cv::Mat swapped;
  try {
    swapped = RunEffect("faceswap", m_state.Working(), args);
  } catch (const fx::EffectRefused& refused) {
    MessageBox(refused.what());
    return;
  }
  Change([&](ImageState& next) { next.ReplaceWorking(swapped); });
  FitToPicture();
  ShowWorking();
}
