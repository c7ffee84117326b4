// "Mosaic": a brush that pixelates the photo under the dragged pointer.
#include "app/orlena_dlg.h"
#include "effects/mosaic.h"

void COrlenaDlg::OnMosaic() {
  if (!RequirePhoto()) return;
  // Not a step of the history: the picture stays as it is until a stroke.
  m_state.StartMosaic(fx::kMosaicCellSize);
  ShowState();
}

void COrlenaDlg::UpdateMosaicBrush() {
  if (!m_state.MosaicActive()) {
    m_nMosaicDrag = 0;
    m_view.ClearStrokeHandler();
    return;
  }
  m_view.SetStrokeHandler(*this, "paint the mosaic",
                          [this](StrokeEvent event, int x, int y) { OnMosaicStroke(event, x, y); });
}

void COrlenaDlg::OnMosaicStroke(StrokeEvent event, int x, int y) {
  const int cols = m_state.MosaicSource().cols;
  const int rows = m_state.MosaicSource().rows;
  if (x < 0 || y < 0 || x > cols || y > rows) return;
  const cv::Rect brush = fx::MosaicBrushRect(x, y, cols, rows, fx::kMosaicBrushHalfWidth);
  switch (event) {
    case StrokeEvent::Press:
      // A stroke is one step; the moves that follow paint on its canvas.
      Change([&](ImageState& next) {
        next.BeginStroke();
        next.PaintMosaic(brush);
      });
      m_nMosaicDrag = 1;
      break;
    case StrokeEvent::Move:
      if (m_nMosaicDrag == 1) {
        m_state.PaintMosaic(brush);
        ShowWorking();
      }
      break;
    case StrokeEvent::Release:
      m_nMosaicDrag = 0;
      break;
  }
}
