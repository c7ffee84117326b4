// Open, fit, filter selection and save of the main window's photo.
#include "app/orlena_dlg.h"
#include "app/photo_filter.h"
#include "app/photo_folders.h"
#include "app/photo_mapping.h"
#include "effects/geometry.h"
#include "imageio/image_io.h"
#include "imageio/paths.h"
#include "imageio/photo_samples.h"
#include "platform/background_work.h"
#include "platform/cursor.h"
#include "platform/file_dialog.h"

namespace {

const char* const kSaveFilter = "JPG Files(*.jpg)|*.jpg|";

std::string Doing(const char* doing, const std::string& path) {
  return std::string(doing) + " \"" + FileNameOf(path) + "\"\u2026";
}

}  // namespace

void COrlenaDlg::OnOpen() {
  CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, kOpenPhotoFilter, nullptr);
  dlg.SetInitialFolder(PhotoDialogFolder());
  ReplacePhoto(dlg.DoModal() == IDOK ? dlg.GetPathName() : std::string());
}

void COrlenaDlg::OnDropFiles(const std::vector<std::string>& paths) {
  if (!paths.empty()) ReplacePhoto(paths.front());
}

void COrlenaDlg::ReplacePhoto(const std::string& path) {
  if (!path.empty() && OpenPhoto(path)) return;  // shown, with no brush
  m_state.EndMosaic();
  ShowState();
}

bool COrlenaDlg::OpenPhoto(const std::string& path) {
  struct Read {
    cv::Mat photo, samples;
    PhotoMetadata metadata;
    std::string error, note;
  };
  const WorkOutcome<Read> read = RunWithProgress(*this, Doing("Opening", path), Cancel::kOffered,
                                                 [path](const CancelCheck&) {
                                                   Read r;
                                                   r.photo =
                                                       ReadPhoto(path, &r.error, &r.metadata, &r.samples, &r.note);
                                                   return r;
                                                 });
  // Cancelled: the photo on screen stays, as if none had been chosen.
  if (read.cancelled) return false;
  if (read.result.photo.empty()) {
    // The photo on screen, and the file it came from, stay as they were.
    MessageBox("Could not open \"" + path + "\": " + read.result.error);
    return false;
  }
  if (!AskBeforeLosingChanges()) return false;
  RememberPhotoFolder(path);
  m_photoSamples = read.result.samples;
  m_photoAlpha = imageio::AlphaPlane(m_photoSamples);
  m_scaledAlpha.release();
  StartPhoto(ImageState::Opened(read.result.photo, path, read.result.metadata));
  m_original.Remember(path);
  m_nSavedEdit = m_state.EditId();
  // Said once, over the photo it is about: a save of it keeps no more.
  if (!read.result.note.empty()) MessageBox("\"" + path + "\" is " + read.result.note);
  return true;
}

void COrlenaDlg::StartPhoto(ImageState state) {
  // A new photo starts a new history: undo never brings back another one.
  m_history.Clear();
  m_crop.Stop();
  ResetZoom();
  m_state = std::move(state);
  m_view.SetColourProfile(m_state.Metadata().IccProfile());  // drawn in sRGB, saved in its own space
  ShowFilterOfState();
  ShowState(Fit::kYes);
}

void COrlenaDlg::FitToPicture() {
  const cv::Size area(m_rcPicture.Width(), m_rcPicture.Height());
  const cv::Size fitted = m_state.FittedSize(area);
  m_picture.MoveWindow(m_rcPicture.left, m_rcPicture.top, fitted.width, fitted.height, TRUE);
  m_state.FitTo(area);
}

void COrlenaDlg::OnFilterSelChange() {
  if (!RequirePhoto()) return;
  const int i = m_comboFilter.GetCurSel();
  const auto& filters = fx::FilterListEffects();
  if (i < 0 || i > static_cast<int>(filters.size())) return;
  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  Change([&](ImageState& next) {
    const fx::Effect* filter = i == 0 ? nullptr : filters[i - 1];
    next.ApplyFilter(i, filter, filter ? m_runEffect(*filter, next.FilterInput(*filter), {}) : cv::Mat());
  });
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void COrlenaDlg::OnSave() { SavePhoto(); }

bool COrlenaDlg::SavePhoto() {
  if (!m_state.HasPhoto()) return false;
  return m_state.Path().empty() ? SaveCameraPicture() : WritePhoto(m_state.Path());
}

void COrlenaDlg::OnSaveAs() {
  if (!m_state.HasPhoto()) return;
  if (m_state.Path().empty()) {
    SaveCameraPicture();
    return;
  }
  const std::string extension = ExtensionOf(m_state.Path());
  CFileDialog dlg(FALSE, extension.empty() ? nullptr : extension.c_str() + 1, FileNameOf(m_state.Path()).c_str(),
                  OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kOpenPhotoFilter, nullptr);
  dlg.SetInitialFolder(FolderOf(m_state.Path()));
  dlg.OfferSizes(m_state.SaveSize().width, m_state.SaveSize().height);
  if (dlg.DoModal() != IDOK) return;
  const std::string path = dlg.GetPathName();
  if (!WritePhoto(path, dlg.GetLongSide())) return;
  // From now on "Save" writes there, whichever step undo brings back.
  m_state.MoveTo(path);
  RememberPhotoFolder(path);
}

COrlenaDlg::Written COrlenaDlg::RenderAndWrite(const std::string& path, const PhotoMetadata& metadata,
                                               std::string* error, std::string* dropped, int longSide) {
  struct Saved {
    Written written = Written::kFailed;
    std::string error, dropped;
    OpenedOriginal original;
  };
  // The job's own copies of the state, the metadata and what is on disk:
  // the window keeps its own, untouched until the job is done.
  const WorkOutcome<Saved> saved = RunWithProgress(
      *this, Doing("Saving", path), Cancel::kOffered,
      [state = m_state.ForRendering(), original = m_original, samples = m_photoSamples, metadata, path,
       longSide](const CancelCheck& cancel) mutable {
        Saved s;
        cv::Mat picture;
        try {
          // The edit made again on the photo as decoded; the window's
          // picture, fitted to the screen, stays as it is.
          picture = state.RenderForSave(cancel);
          // The photo's own depth, grey and alpha beside the edit's colour,
          // turned and cropped as the colour was.
          picture = imageio::SamplesToWrite(ShapedBySteps(samples, state.Steps()),
                                            ShapedBySteps(state.Photo(), state.Steps()), picture);
          // A smaller copy is made from the rendered picture at the
          // photo's size, so it averages the photo's own detail.
          if (longSide > 0) picture = fx::ResizedToLongSide(picture, longSide);
        } catch (const RenderCancelled&) {
          s.written = Written::kCancelled;
          return s;
        }
        const bool written = original.Write([&](const BeforeReplacing& beforeReplacing) {
          return WriteImageAtomically(path, picture, &s.error, metadata, &s.dropped, beforeReplacing, cancel);
        });
        s.written = written ? Written::kYes : cancel() ? Written::kCancelled : Written::kFailed;
        s.original = original;
        return s;
      });
  // Cancelled: the file is as it was, and the picture stays unsaved. Written
  // before the cancel came: it is saved all the same.
  if (saved.result.written == Written::kYes) m_original = saved.result.original;
  *error = saved.result.error;
  *dropped = saved.result.dropped;
  return saved.result.written;
}

bool COrlenaDlg::WritePhoto(const std::string& path, int longSide) {
  // The brush is put away, as it always was at a save.
  m_state.EndMosaic();
  UpdateMosaicBrush();
  const PhotoMetadata metadata = m_state.Metadata();
  std::string error, dropped;
  const Written written = RenderAndWrite(path, metadata, &error, &dropped, longSide);
  if (written == Written::kCancelled) return false;
  if (written == Written::kFailed) {
    MessageBox("Could not save \"" + path + "\": " + error);
    return false;
  }
  if (!metadata.Problem().empty() || !dropped.empty()) {
    // Saved all the same: the edit matters more than the camera details.
    MessageBox("Saved \"" + path + "\", but without the photo's metadata (camera, dates, GPS position, author): " +
               (dropped.empty() ? metadata.Problem() : dropped));
  } else if (!metadata.Warning().empty()) {
    MessageBox("Saved \"" + path + "\", but not all of the photo's metadata as it was: " + metadata.Warning());
  }
  m_nSavedEdit = m_state.EditId();
  return true;
}

// The picture is written at the camera's size; it keeps no file, so the
// next "Save" asks again.
bool COrlenaDlg::SaveCameraPicture() {
  CFileDialog dlg(FALSE, "jpg", "", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSaveFilter, nullptr);
  dlg.SetInitialFolder(PhotoDialogFolder());
  if (dlg.DoModal() != IDOK) return false;
  const std::string path = dlg.GetPathName();
  std::string error, dropped;
  const Written written = RenderAndWrite(path, PhotoMetadata(), &error, &dropped);
  if (written == Written::kFailed) MessageBox("Could not save \"" + path + "\": " + error);
  if (written != Written::kYes) return false;
  RememberPhotoFolder(path);
  m_nSavedEdit = m_state.EditId();
  return true;
}

bool COrlenaDlg::HasUnsavedChanges() const {
  if (!m_state.HasPhoto() || m_state.EditId() == m_nSavedEdit) return false;
  // Edits that lead back to the saved picture ("None" after a filter) lose nothing.
  const std::optional<ImageState> saved = m_history.Find(m_nSavedEdit, m_state);
  return !(saved && saved->SamePicture(m_state));
}

bool COrlenaDlg::AskBeforeLosingChanges() {
  if (!HasUnsavedChanges()) return true;
  const std::string question =
      m_state.Path().empty()
          ? std::string("Do you want to save the camera picture? Otherwise it is lost.")
          : "Do you want to save the changes to \"" + FileNameOf(m_state.Path()) + "\"? Otherwise they are lost.";
  switch (AskToSaveChanges(question)) {
    case IDYES: return SavePhoto();
    case IDNO: return true;
    default: return false;
  }
}

void COrlenaDlg::OnCancel() {
  if (AskBeforeLosingChanges()) CDialogEx::OnCancel();
}
