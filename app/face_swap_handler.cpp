// "Face swap": the face of a second photo blended into the working image.
#include "app/orlena_dlg.h"
#include "face/face_swap.h"
#include "platform/cursor.h"
#include "platform/file_dialog.h"

void COrlenaDlg::OnFaceSwap() {
  if (!RequirePhoto()) return;
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                  "JPG File(*.jpg)|*.jpg|PNG File(*.png)|*.png|bmp File(*.bmp)|*.bmp||", nullptr);
  if (dlg.DoModal() != IDOK) return;
  const std::string path = dlg.GetPathName();

  const bool waiting = face::FaceSwapPreparing();  // model and detector still loading (orlena_app.cpp)
  if (waiting) SetCursor(LoadCursor(nullptr, IDC_WAIT));
  face::FaceSwapOutcome outcome = face::SwapFaceFromFile(m_matWorking, path, face::LandmarkModelPath());
  if (waiting) SetCursor(LoadCursor(nullptr, IDC_ARROW));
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
