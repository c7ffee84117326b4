// "Face Orlena", the thirteen filters and "Oil Paint": thin adapters over
// the table of effects.
#include "app/orlena_dlg.h"

cv::Mat COrlenaDlg::RunEffect(const char* cliName, const cv::Mat& input, const fx::EffectArgs& args) {
  return m_runEffect(*fx::FindEffect(cliName), input, args);
}

void COrlenaDlg::OnSmoothSkin() {
  if (!RequirePhoto()) return;
  Change([&](ImageState& next) { next.ReplaceCanvas(RunEffect("smooth", next.Working())); });
}

cv::Mat COrlenaDlg::Lomo() { return RunEffect("lomo", m_state.FilterBase()); }
cv::Mat COrlenaDlg::Sketch() { return RunEffect("sketch", m_state.FilterBase()); }
cv::Mat COrlenaDlg::Nostalgic() { return RunEffect("nostalgic", m_state.FilterBase()); }
cv::Mat COrlenaDlg::ComicStrip() { return RunEffect("comic-strip", m_state.FilterBase()); }
cv::Mat COrlenaDlg::Cartoon() { return RunEffect("cartoon", m_state.FilterBase()); }
cv::Mat COrlenaDlg::MagicMirror() { return RunEffect("magic-mirror", m_state.FilterBase()); }
cv::Mat COrlenaDlg::Relief() { return RunEffect("relief", m_state.FilterBase()); }
cv::Mat COrlenaDlg::Carving() { return RunEffect("carving", m_state.FilterBase()); }
cv::Mat COrlenaDlg::Ghost() { return RunEffect("ghost", m_state.FilterBase()); }
cv::Mat COrlenaDlg::Dark() { return RunEffect("dark", m_state.FilterBase()); }
cv::Mat COrlenaDlg::Punch() { return RunEffect("punch", m_state.FilterBase()); }
cv::Mat COrlenaDlg::Neon() { return RunEffect("neon", m_state.FilterBase()); }
cv::Mat COrlenaDlg::Light() { return RunEffect("light", m_state.FilterBase()); }

// The brush size is read only now; moving the slider does nothing itself.
cv::Mat COrlenaDlg::OilPaint() {
  fx::EffectArgs args;
  args.brush = m_sliderBrush.GetPos();
  return RunEffect("oil", m_state.FilterBase(), args);
}

void COrlenaDlg::OnOilPaint() {
  if (!RequirePhoto()) return;
  const cv::Mat painted = OilPaint();
  Change([&](ImageState& next) { next.ReplaceWorking(painted); });
}
