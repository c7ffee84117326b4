// Open, fit, filter selection and save of the main window's photo.
#include <opencv2/highgui.hpp>

#include "app/orlena_dlg.h"
#include "app/photo_filter.h"
#include "app/photo_folders.h"
#include "imageio/image_io.h"
#include "platform/cursor.h"
#include "platform/file_dialog.h"

namespace {

const char* const kSaveFilter = "JPG Files(*.jpg)|*.jpg|";

}  // namespace

void COrlenaDlg::OnOpen() {
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kOpenPhotoFilter, nullptr);
  dlg.SetInitialFolder(PhotoDialogFolder());
  if (dlg.DoModal() == IDOK) OpenPhoto(dlg.GetPathName());
  m_state.EndMosaic();
  UpdateMosaicBrush();
}

void COrlenaDlg::OnDropFiles(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  OpenPhoto(paths.front());
  m_state.EndMosaic();
  UpdateMosaicBrush();
}

void COrlenaDlg::OpenPhoto(const std::string& path) {
  std::string error;
  PhotoMetadata metadata;
  cv::Mat photo = ReadPhoto(path, &error, &metadata);
  if (photo.empty()) {
    // The photo on screen, and the file it came from, stay as they were.
    MessageBox("Could not open \"" + path + "\": " + error);
    return;
  }
  // A new photo starts a new history: undo never brings back another one.
  RememberPhotoFolder(path);
  m_history.Clear();
  m_state = ImageState::Opened(photo, path, metadata);
  FitToPicture();
  m_state.MakeFilterBase();
  ShowWorking();
}

void COrlenaDlg::FitToPicture() {
  const cv::Size area(m_rcPicture.Width(), m_rcPicture.Height());
  const cv::Size fitted = m_state.FittedSize(area);
  m_picture.MoveWindow(m_rcPicture.left, m_rcPicture.top, fitted.width, fitted.height, TRUE);
  m_state.FitTo(area);
  UpdateMosaicBrush();
}

void COrlenaDlg::OnFilterSelChange() {
  if (!RequirePhoto()) return;
  const int i = m_comboFilter.GetCurSel();
  const auto& filters = fx::FilterListEffects();
  if (i < 0 || i > static_cast<int>(filters.size())) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  Change([&](ImageState& next) {
    next.ApplyFilter(i, i == 0 ? cv::Mat() : m_runEffect(*filters[i - 1], next.FilterBase(), {}));
  });
  UpdateMosaicBrush();
  ShowWorking();
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void COrlenaDlg::OnSave() {
  if (!m_state.Path().empty() && m_state.HasPhoto()) {
    m_state.ScaleToSaveSize();
    UpdateMosaicBrush();
    const PhotoMetadata& metadata = m_state.Metadata();
    std::string error, dropped;
    if (!WriteImageAtomically(m_state.Path(), m_state.Working(), &error, metadata, &dropped)) {
      MessageBox("Could not save \"" + m_state.Path() + "\": " + error);
    } else if (!metadata.Problem().empty() || !dropped.empty()) {
      // Saved all the same: the edit matters more than the camera details.
      MessageBox("Saved \"" + m_state.Path() +
                 "\", but without the photo's metadata (camera, dates, GPS position, author): " +
                 (dropped.empty() ? metadata.Problem() : dropped));
    }
  } else if (m_state.Path().empty() && m_state.HasPhoto()) {
    CFileDialog dlg(FALSE, "jpg", "", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSaveFilter, nullptr);
    dlg.SetInitialFolder(PhotoDialogFolder());
    if (dlg.DoModal() != IDOK) return;
    const std::string path = dlg.GetPathName();
    std::string error;
    if (!WriteImageAtomically(path, m_state.Working(), &error)) {
      MessageBox("Could not save \"" + path + "\": " + error);
    } else {
      RememberPhotoFolder(path);
    }
  }
}
