// "Mosaic": a brush that pixelates the photo under the dragged pointer.
#include <opencv2/highgui.hpp>

#include "app/orlena_dlg.h"
#include "effects/mosaic.h"
#include "platform/image_view.h"

void COrlenaDlg::OnMosaic() {
  if (!RequirePhoto()) return;
  // Not a step of the history: the picture stays as it is until a stroke.
  m_state.StartMosaic(fx::kMosaicCellSize);
  cv::namedWindow(kMainViewName, cv::WINDOW_NORMAL);
  UpdateMosaicBrush();
}

void COrlenaDlg::UpdateMosaicBrush() {
  const bool on = m_state.MosaicActive();
  if (on == m_bBrushOn) return;
  m_bBrushOn = on;
  if (!on) {
    m_nMosaicDrag = 0;
    ClearImageViewMouseHandler(kMainViewName);
    return;
  }
  SetImageViewMouseHandler(kMainViewName, *this, "paint the mosaic",
                           [this](int event, int x, int y, int) { OnMosaicMouse(event, x, y); });
}

void COrlenaDlg::OnMosaicMouse(int event, int x, int y) {
  const int cols = m_state.MosaicSource().cols;
  const int rows = m_state.MosaicSource().rows;
  if (x < 0 || y < 0 || x > cols || y > rows) return;
  const cv::Rect brush = fx::MosaicBrushRect(x, y, cols, rows, fx::kMosaicBrushHalfWidth);
  switch (event) {
    case cv::EVENT_LBUTTONDOWN:
      // A stroke is one step: the state before it is kept whole.
      m_history.Record(m_state);
      m_state.BeginStroke();
      m_state.MarkEdited();
      m_nMosaicDrag = 1;
      m_state.PaintMosaic(brush);
      break;
    case cv::EVENT_MOUSEMOVE:
      if (m_nMosaicDrag == 1) m_state.PaintMosaic(brush);
      break;
    case cv::EVENT_LBUTTONUP:
      m_nMosaicDrag = 0;
      break;
    default:
      break;
  }
  ShowWorking();
}
