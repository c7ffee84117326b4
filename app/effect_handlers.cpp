// "Face Orlena", the thirteen filters and "Oil Paint": thin adapters over
// the effects.
#include <opencv2/highgui.hpp>

#include "app/orlena_dlg.h"
#include "effects/filters.h"
#include "effects/oil_paint.h"
#include "effects/smooth_skin.h"

void COrlenaDlg::OnSmoothSkin() {
  if (!RequirePhoto()) return;
  fx::SmoothSkin(m_matWorking);
  ShowWorking();
}

cv::Mat COrlenaDlg::Lomo() { return fx::Lomo(m_matFilterBase); }
cv::Mat COrlenaDlg::Sketch() { return fx::Sketch(m_matFilterBase); }
cv::Mat COrlenaDlg::Nostalgic() { return fx::Nostalgic(m_matFilterBase); }
cv::Mat COrlenaDlg::ComicStrip() { return fx::ComicStrip(m_matFilterBase); }
cv::Mat COrlenaDlg::Cartoon() { return fx::Cartoon(m_matFilterBase); }
cv::Mat COrlenaDlg::MagicMirror() { return fx::MagicMirror(m_matFilterBase); }
cv::Mat COrlenaDlg::Relief() { return fx::Relief(m_matFilterBase); }
cv::Mat COrlenaDlg::Carving() { return fx::Carving(m_matFilterBase); }
cv::Mat COrlenaDlg::Ghost() { return fx::Ghost(m_matFilterBase); }
cv::Mat COrlenaDlg::Dark() { return fx::Dark(m_matFilterBase); }
cv::Mat COrlenaDlg::Punch() { return fx::Punch(m_matFilterBase); }
cv::Mat COrlenaDlg::Neon() { return fx::Neon(m_matFilterBase); }
cv::Mat COrlenaDlg::Light() { return fx::Light(m_matFilterBase); }

// The brush size is read only now; moving the slider does nothing itself.
cv::Mat COrlenaDlg::OilPaint() { return fx::OilPaint(m_matFilterBase, m_sliderBrush.GetPos()); }

void COrlenaDlg::OnOilPaint() {
  if (!RequirePhoto()) return;
  ReplaceWorking(OilPaint());
  ShowWorking();
}
