// "Mosaic": a brush that pixelates the photo under the dragged pointer.
#include "app/orlena_dlg.h"
#include "effects/mosaic.h"

void COrlenaDlg::OnMosaic() {
  if (!RequirePhoto()) return;
  m_crop.Stop();  // the brush and the crop frame both want the mouse
  // Not a step of the history: the picture stays as it is until a stroke.
  m_state.TakeUpBrush(fx::kMosaicCellSize);
  ShowState();
}

void COrlenaDlg::UpdateMosaicBrush() {
  if (!m_state.MosaicActive()) {
    m_mosaic.reset();
    m_nMosaicDrag = 0;
    m_view.ClearStrokeHandler();
    return;
  }
  // The brush brought back by undo, or taken up: its tool, made again.
  if (!m_mosaic || !m_mosaic->Serves(m_state)) m_mosaic = MosaicTool::For(m_state);
  m_view.SetStrokeHandler(*this, "paint the mosaic",
                          [this](StrokeEvent event, int x, int y) { OnMosaicStroke(event, x, y); });
}

void COrlenaDlg::OnMosaicStroke(StrokeEvent event, int viewX, int viewY) {
  // The stroke is in the fitted picture's pixels, whatever the zoom: its
  // squares keep their size on the photo.
  const cv::Point at = m_zoom.IsFit() ? cv::Point(viewX, viewY) : ViewGeometry().ToFitted({viewX, viewY});
  const int x = at.x;
  const int y = at.y;
  if (!m_mosaic) return;
  MosaicTool& tool = *m_mosaic;
  const int cols = tool.Source().cols;
  const int rows = tool.Source().rows;
  const bool inside = x >= 0 && y >= 0 && x <= cols && y <= rows;
  switch (event) {
    case StrokeEvent::Press:
      if (!inside) return;
      // A stroke is one step; the moves that follow paint on its canvas.
      Change([&](ImageState& next) {
        tool.BeginStroke(next);
        tool.Paint(next, fx::MosaicBrushRect(x, y, cols, rows, fx::kMosaicBrushHalfWidth));
      });
      m_nMosaicDrag = 1;
      m_ptMosaicLast = at;
      break;
    case StrokeEvent::Move: {
      if (m_nMosaicDrag != 1) return;
      // The whole way from the last event, which a fast drag leaves far
      // behind; a move off the picture still paints up to its edge.
      const std::vector<cv::Rect> path =
          fx::MosaicBrushPath(m_ptMosaicLast, at, cols, rows, fx::kMosaicBrushHalfWidth);
      for (const cv::Rect& square : path) tool.Paint(m_state, square);
      m_ptMosaicLast = at;
      if (inside || !path.empty()) ShowWorking();
      break;
    }
    case StrokeEvent::Release:
      if (inside) m_nMosaicDrag = 0;
      break;
  }
}
