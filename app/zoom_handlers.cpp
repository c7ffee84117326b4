// The zoom of the main window's picture area and moving about the photo
// zoomed in. Above the fit the view shows the photo as "Save" writes it,
// made once a state in the background.
#include <algorithm>

#include "app/main_dialog_template.h"
#include "app/orlena_dlg.h"
#include "app/resource.h"
#include "platform/background_task.h"
#include "platform/zoom_badge.h"

namespace {

// What the picture area is for, as the window's template says it.
std::string PictureDescription() {
  for (const auto& control : MainDialogTemplate().controls)
    if (control.id == IDC_PICTURE) return control.description;
  return "";
}

}  // namespace

void COrlenaDlg::OnZoomFit() { SetZoom(Zoom::Fit()); }
void COrlenaDlg::OnZoom100() { SetZoom(Zoom::Percent(100)); }
void COrlenaDlg::OnZoom200() { SetZoom(Zoom::Percent(200)); }
void COrlenaDlg::OnZoomIn() { SetZoom(m_zoom.In(FitScale())); }
void COrlenaDlg::OnZoomOut() { SetZoom(m_zoom.Out(FitScale())); }

double COrlenaDlg::FitScale() const {
  if (!m_state.HasPhoto() || m_state.SaveSize().width <= 0) return 1;
  return static_cast<double>(m_state.Working().cols) / m_state.SaveSize().width;
}

ZoomedView COrlenaDlg::ViewGeometry() const {
  ZoomedView view;
  view.photo = m_state.SaveSize();
  view.fitted = m_state.Working().size();
  view.area = {m_rcPicture.Width(), m_rcPicture.Height()};
  view.scale = m_zoom.Scale(FitScale());
  view.pan = m_zoom.IsFit() ? cv::Point() : view.Clamped(m_ptPan);
  return view;
}

void COrlenaDlg::SetZoom(Zoom zoom) {
  const cv::Size shown = ViewGeometry().Shown();
  SetZoom(zoom, {shown.width / 2, shown.height / 2});
}

void COrlenaDlg::SetZoom(Zoom zoom, cv::Point anchor) {
  if (!m_state.HasPhoto()) return;
  const ZoomedView before = ViewGeometry();
  m_zoom = zoom;
  m_ptPan = before.PanKeeping(anchor, ViewGeometry());
  m_view.SetPannable(!zoom.IsFit());
  const std::string name = zoom.Name(FitScale());
  ZoomBadge::Show(m_picture, name,
                  zoom.IsFit() ? PictureDescription() : PictureDescription() + " Shown at " + name + ".");
  if (zoom.IsFit()) {
    m_ptPan = {};
    m_bShowsFullSize = false;
    ShowState(Fit::kYes);  // the picture's own place and size, as ever
  } else {
    ShowWorking();
  }
}

void COrlenaDlg::ResetZoom() {
  m_fullRender = {};
  ++*m_renderWanted;  // a render under way is of the photo that went
  if (m_zoom.IsFit()) return;
  m_zoom = Zoom::Fit();
  m_ptPan = {};
  m_bShowsFullSize = false;
  m_view.SetPannable(false);
  ZoomBadge::Describe(m_picture, PictureDescription());
}

void COrlenaDlg::PanBy(int dx, int dy) {
  if (m_zoom.IsFit() || !m_state.HasPhoto()) return;
  const cv::Point pan = ViewGeometry().Clamped(m_ptPan + cv::Point(dx, dy));
  if (pan == m_ptPan) return;
  m_ptPan = pan;
  ShowWorking();
}

void COrlenaDlg::ShowZoomed() {
  const ZoomedView view = ViewGeometry();
  m_ptPan = view.pan;
  const cv::Size shown = view.Shown();
  CRect placed;
  m_picture.GetClientRect(&placed);
  if (placed.Width() != shown.width || placed.Height() != shown.height)
    m_picture.MoveWindow(m_rcPicture.left, m_rcPicture.top, shown.width, shown.height, TRUE);

  // What is made at full size of the part in view, over the enlarged
  // preview where it does not reach; the rest is asked for meanwhile.
  m_bShowsFullSize = false;
  if (view.scale <= FitScale()) {
    const cv::Mat alpha = AlphaFor(m_state.Working().size());
    m_view.Show(::ShowZoomed(m_state.Working(), view), alpha.empty() ? alpha : ::ShowZoomed(alpha, view));
    return;
  }
  const cv::Rect wanted = view.ShownOfPhoto();
  const bool current = m_fullRender.key == m_state.RenderKey();
  if (!current) m_fullRender = {};  // of a state that is gone
  const RenderedPart& part = m_fullRender.part;
  const bool holdsView = !part.pixels.empty() && (part.at & wanted) == wanted;
  // All of the view from the part when it holds all of it; else the
  // enlarged preview, with what the part holds over it.
  cv::Mat picture = holdsView ? cv::Mat(shown, part.pixels.type()) : ::ShowZoomed(m_state.Working(), view);
  if (!part.pixels.empty()) m_bShowsFullSize = ShowZoomedPart(part.pixels, part.at.tl(), view, picture);
  if (holdsView && !m_bShowsFullSize) picture = ::ShowZoomed(m_state.Working(), view);  // not of the view's kind
  // Made already, or failed: not asked for again.
  if (!m_bShowsFullSize && !(m_fullRender.failed || holdsView)) RenderFullSize(wanted);
  // The alpha at the size of what is shown: the photo's own, or the fitted one's.
  const cv::Mat alpha = AlphaFor(m_bShowsFullSize ? view.photo : m_state.Working().size());
  m_view.Show(picture, alpha.empty() ? alpha : ::ShowZoomed(alpha, view));
}

// One render at a time: one of a state that went meanwhile is told to stop,
// and the next starts once it has; one of the same state finishes, and the
// view asks for what it still lacks then.
void COrlenaDlg::RenderFullSize(const cv::Rect& wanted) {
  if (m_bRendering) {
    if (m_renderingKey != m_state.RenderKey()) ++*m_renderWanted;
    return;
  }
  m_bRendering = true;
  m_renderingKey = m_state.RenderKey();
  constexpr int kMargin = kFullSizePanMargin;
  m_renderingPart = cv::Rect(wanted.x - kMargin, wanted.y - kMargin, wanted.width + 2 * kMargin,
                             wanted.height + 2 * kMargin);
  const std::uint64_t generation = ++*m_renderWanted;
  RunInBackground(
      *this, "show the photo at its own size",
      [state = m_state.ForRendering(), part = m_renderingPart, wanted = m_renderWanted, generation] {
        try {
          return state.RenderPartForSave(part, [&] { return *wanted != generation; });
        } catch (const RenderCancelled&) {
          return RenderedPart();
        }
      },
      [this, key = m_renderingKey, generation](std::optional<RenderedPart> part) {
        m_bRendering = false;
        const bool current = key == m_state.RenderKey();
        // Cancelled: another state wants its own render, if any.
        const bool cancelled = part && part->pixels.empty() && *m_renderWanted != generation;
        if (current && !cancelled) m_fullRender = {key, part ? std::move(*part) : RenderedPart(), !part};
        if (!m_zoom.IsFit() && m_state.HasPhoto() && IsWindow()) ShowZoomed();
      });
}
