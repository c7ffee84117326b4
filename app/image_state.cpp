// Open, fit, filter selection and save of the main window's photo.
#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

#include "app/orlena_dlg.h"
#include "imageio/image_io.h"
#include "platform/cursor.h"
#include "platform/file_dialog.h"

namespace {

const char* const kOpenFilter = "JPG File(*.jpg)|*.jpg|PNG File(*.png)|*.png|bmp File(*.bmp)|*.bmp||";
const char* const kSaveFilter = "JPG Files(*.jpg)|*.jpg|";

using FilterMember = cv::Mat (COrlenaDlg::*)();

// Index i of the filter list runs kFilters[i]; index 0 is "None".
const FilterMember kFilters[] = {
    nullptr,          &COrlenaDlg::Lomo,   &COrlenaDlg::Sketch, &COrlenaDlg::Nostalgic,
    &COrlenaDlg::ComicStrip, &COrlenaDlg::Cartoon, &COrlenaDlg::MagicMirror, &COrlenaDlg::Relief,
    &COrlenaDlg::Carving, &COrlenaDlg::Ghost, &COrlenaDlg::Dark, &COrlenaDlg::Punch,
    &COrlenaDlg::Neon, &COrlenaDlg::Light,
};
constexpr int kFilterCount = sizeof(kFilters) / sizeof(kFilters[0]);

}  // namespace

void COrlenaDlg::OnOpen() {
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kOpenFilter, nullptr);
  if (dlg.DoModal() == IDOK) {
    const std::string path = dlg.GetPathName();
    std::string error;
    PhotoMetadata metadata;
    cv::Mat photo = ReadPhoto(path, &error, &metadata);
    if (photo.empty()) {
      // The photo on screen, and the file it came from, stay as they were.
      MessageBox("Could not open \"" + path + "\": " + error);
    } else {
      m_strImagePath = path;
      m_metadata = metadata;
      m_matWorking = photo;
      m_nOrigWidth = m_matWorking.cols;
      m_nOrigHeight = m_matWorking.rows;
      FitToPicture();
      m_matFilterBase = m_matWorking.clone();
      ShowWorking();
    }
  }
  EndMosaicBrush();
}

void COrlenaDlg::FitToPicture() {
  const int W = m_rcPicture.Width();
  const int H = m_rcPicture.Height();
  const int cols = m_matWorking.cols;
  const int rows = m_matWorking.rows;
  if (cols <= W && rows <= H) {
    m_picture.MoveWindow(m_rcPicture.left, m_rcPicture.top, cols, rows, TRUE);
    return;
  }
  float s;
  if (cols > W && rows > H) {
    s = std::min(static_cast<float>(W) / static_cast<float>(cols),
                 static_cast<float>(H) / static_cast<float>(rows));
  } else if (cols > W) {
    s = static_cast<float>(W) / static_cast<float>(cols);
  } else {
    s = static_cast<float>(H) / static_cast<float>(rows);
  }
  int w = static_cast<int>(cols * s);
  int h = static_cast<int>(rows * s);
  if (cols * s > 0) {
    // A very long, thin photo keeps at least one pixel across.
    w = std::max(w, 1);
    h = std::max(h, 1);
  }
  m_picture.MoveWindow(m_rcPicture.left, m_rcPicture.top, w, h, TRUE);
  if (cols * s <= 0) return;
  cv::resize(m_matWorking, m_matScaled, cv::Size(w, h), 0, 0, cv::INTER_LINEAR);
  ReplaceWorking(m_matScaled.clone());
}

void COrlenaDlg::OnFilterSelChange() {
  if (!RequirePhoto()) return;
  const int i = m_comboFilter.GetCurSel();
  if (i < 0 || i >= kFilterCount) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (i == 0) {
    ReplaceWorking(m_matFilterBase.clone());
  } else {
    ReplaceWorking((this->*kFilters[i])());
  }
  ShowWorking();
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void COrlenaDlg::OnSave() {
  if (!m_strImagePath.empty() && m_matWorking.data) {
    cv::resize(m_matWorking, m_matScaled, cv::Size(m_nOrigWidth, m_nOrigHeight), 0, 0,
               cv::INTER_LINEAR);
    ReplaceWorking(m_matScaled.clone());
    std::string error, dropped;
    if (!WriteImageAtomically(m_strImagePath, m_matWorking, &error, m_metadata, &dropped)) {
      MessageBox("Could not save \"" + m_strImagePath + "\": " + error);
    } else if (!m_metadata.Problem().empty() || !dropped.empty()) {
      // Saved all the same: the edit matters more than the camera details.
      MessageBox("Saved \"" + m_strImagePath + "\", but without the photo's metadata (camera, dates, GPS position, author): " +
                 (dropped.empty() ? m_metadata.Problem() : dropped));
    }
  } else if (m_strImagePath.empty() && m_matWorking.data) {
    CFileDialog dlg(FALSE, "jpg", "", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSaveFilter, nullptr);
    if (dlg.DoModal() != IDOK) return;
    const std::string path = dlg.GetPathName();
    std::string error;
    if (!WriteImageAtomically(path, m_matWorking, &error)) {
      MessageBox("Could not save \"" + path + "\": " + error);
    }
  }
}
