// The picture made again for a picture area of a new size, off the
// window's thread: a drag of the window's edge resizes many times a
// second, and each refit renders the steps again. The renders go into the
// photo's render cache, where the refit on the window's thread finds them.
#include <opencv2/imgproc.hpp>

#include "app/orlena_dlg.h"
#include "platform/background_task.h"

void COrlenaDlg::RefitInBackground() {
  const cv::Size area(m_rcPicture.Width(), m_rcPicture.Height());
  const cv::Size fitted = m_state.HasPhoto() ? m_state.FittedSize(area) : cv::Size();
  // Nothing to render: no photo, the same fit, or a state whose picture is
  // all it has (a test's).
  if (!m_state.HasPhoto() || fitted == m_state.Working().size() || fitted.area() == 0 || m_state.Photo().empty()) {
    ShowState(Fit::kYes);
    return;
  }
  // Meanwhile the picture as it was, scaled to its new place.
  if (m_zoom.IsFit()) {
    m_picture.MoveWindow(m_rcPicture.left, m_rcPicture.top, fitted.width, fitted.height, TRUE);
    cv::Mat scaled;
    cv::resize(m_state.Working(), scaled, fitted, 0, 0, cv::INTER_LINEAR);
    m_view.Show(scaled, AlphaFor(fitted));
  } else {
    ShowZoomed();
  }
  if (m_bRefitting) return;  // the one on the way asks again once it is done
  m_bRefitting = true;
  RunInBackground(
      *this, "fit the picture to the window",
      [state = m_state.ForRendering(), area]() mutable {
        state.FitTo(area);
        return true;
      },
      [this, fitted, key = m_state.RenderKey()](std::optional<bool>) {
        m_bRefitting = false;
        if (!IsWindow() || !m_state.HasPhoto()) return;
        const cv::Size now = m_state.FittedSize({m_rcPicture.Width(), m_rcPicture.Height()});
        // The renders made are of this state at this fit: found in the cache.
        if (now == fitted && key == m_state.RenderKey()) {
          ShowState(Fit::kYes);
        } else {
          RefitInBackground();
        }
      });
}
