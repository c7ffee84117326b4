// "Face Orlena" and "Oil Paint": thin adapters over the table of effects.
// The thirteen filters are run by the "Filter:" list straight from the table.
#include "app/orlena_dlg.h"
#include "effects/oil_paint.h"

cv::Mat COrlenaDlg::RunEffect(fx::EffectName name, const cv::Mat& input, const fx::EffectArgs& args) {
  return m_runEffect(fx::NamedEffect(name), input, args);
}

void COrlenaDlg::OnSmoothSkin() {
  if (!RequirePhoto()) return;
  Change([&](ImageState& next) {
    next.ApplyEffect(fx::NamedEffect(fx::EffectName::Smooth), {}, RunEffect(fx::EffectName::Smooth, next.Working()));
  });
}

// The brush size is read only now; moving the slider does nothing itself.
fx::EffectArgs COrlenaDlg::OilPaintArgs() {
  fx::EffectArgs args;
  args.Set(fx::kOilBrushSize, m_sliderBrush.GetPos());
  return args;
}

cv::Mat COrlenaDlg::OilPaint() { return RunEffect(fx::EffectName::Oil, m_state.FilterBase(), OilPaintArgs()); }

void COrlenaDlg::OnOilPaint() {
  if (!RequirePhoto()) return;
  const cv::Mat painted = OilPaint();
  Change([&](ImageState& next) { next.ApplyEffect(fx::NamedEffect(fx::EffectName::Oil), OilPaintArgs(), painted); });
}
