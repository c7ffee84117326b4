// "Face swap": the face of a second photo blended into the working image.
#include "app/orlena_dlg.h"
#include "face/face_swap.h"
#include "platform/file_dialog.h"

void COrlenaDlg::OnFaceSwap() {
  if (!RequirePhoto()) return;
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  "JPG File(*.jpg)|*.jpg|PNG File(*.png)|*.png|bmp File(*.bmp)|*.bmp||", nullptr);
  if (dlg.DoModal() != IDOK) return;
  const std::string path = dlg.GetPathName();

  face::FaceSwapOutcome outcome = face::SwapFaceFromFile(m_matWorking, path, face::LandmarkModelPath());
  switch (outcome.kind) {
    case face::FaceSwapOutcome::Swapped:
      ReplaceWorking(outcome.image);
      FitToPicture();
      ShowWorking();
      break;
    case face::FaceSwapOutcome::NoImageData:
    case face::FaceSwapOutcome::NoFace:
    case face::FaceSwapOutcome::Failed:
      MessageBox(outcome.message);
      break;
  }
}
