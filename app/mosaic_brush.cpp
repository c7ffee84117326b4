// "Mosaic": a brush that pixelates the photo under the dragged pointer.
#include <opencv2/highgui.hpp>

#include "app/orlena_dlg.h"
#include "effects/mosaic.h"

void COrlenaDlg::OnMosaic() {
  if (!RequirePhoto()) return;
  m_matMosaicSource = m_matWorking;
  m_matMosaicPainted = m_matMosaicSource.clone();
  fx::MakeMosaic(m_matMosaicSource, m_matMosaicTiles, m_nMosaicCell);
  cv::namedWindow(kMainViewName, cv::WINDOW_NORMAL);
  cv::setMouseCallback(kMainViewName, &COrlenaDlg::OnMosaicMouse, this);
  // From here on the strokes are in the working image, and so in "Save".
  m_matWorking = m_matMosaicPainted;
}

void COrlenaDlg::OnMosaicMouse(int event, int x, int y, int, void* dialog) {
  auto* self = static_cast<COrlenaDlg*>(dialog);
  const int cols = self->m_matMosaicSource.cols;
  const int rows = self->m_matMosaicSource.rows;
  if (x < 0 || y < 0 || x > cols || y > rows) return;
  const cv::Rect brush = fx::MosaicBrushRect(x, y, cols, rows, self->m_nMosaicCell);
  switch (event) {
    case cv::EVENT_LBUTTONDOWN:
      self->m_nMosaicDrag = 1;
      fx::PaintMosaic(self->m_matMosaicPainted, self->m_matMosaicTiles, brush);
      break;
    case cv::EVENT_MOUSEMOVE:
      if (self->m_nMosaicDrag == 1) fx::PaintMosaic(self->m_matMosaicPainted, self->m_matMosaicTiles, brush);
      break;
    case cv::EVENT_LBUTTONUP:
      self->m_nMosaicDrag = 0;
      break;
    default:
      break;
  }
  cv::imshow(kMainViewName, self->m_matMosaicPainted);
}

void COrlenaDlg::EndMosaicBrush() { cv::setMouseCallback(kMainViewName, nullptr, nullptr); }

// New pixels for the working image (an effect, a fit, a save at another
// size) leave the brush's canvas behind: the brush ends, as it does on
// "Open", so no stroke is ever painted where "Save" would not find it.
void COrlenaDlg::ReplaceWorking(cv::Mat image) {
  EndMosaicBrush();
  m_matWorking = std::move(image);
}
