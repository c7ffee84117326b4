// "Face Orlena", "Skin only" and "Oil Paint": thin adapters over the table
// of effects. The thirteen filters are run by the "Filter:" list straight
// from the table.
#include "app/orlena_dlg.h"
#include "effects/oil_paint.h"
#include "platform/background_work.h"

cv::Mat COrlenaDlg::RunEffect(fx::EffectName name, const cv::Mat& input, const fx::EffectArgs& args) {
  return m_runEffect(fx::NamedEffect(name), input, args);
}

void COrlenaDlg::OnSmoothSkin() {
  if (!RequirePhoto()) return;
  Change([&](ImageState& next) {
    next.ApplyEffect(fx::NamedEffect(fx::EffectName::Smooth), {}, RunEffect(fx::EffectName::Smooth, next.Working()));
  });
}

void COrlenaDlg::OnSmoothSkinOnly() {
  if (!RequirePhoto()) return;
  // Off the window's thread, as the face swap: the landmark model may still
  // be loading, and the search of a large photo takes its time.
  struct Smoothed {
    cv::Mat picture;
    std::string refused;
  };
  const WorkOutcome<Smoothed> smoothed = RunWithProgress(
      *this, "Smoothing the skin\u2026", Cancel::kOffered,
      [photo = m_state.Working(), run = m_runEffect](const CancelCheck&) {
        Smoothed s;
        try {
          s.picture = run(fx::NamedEffect(fx::EffectName::SkinOnly), photo, {});
        } catch (const fx::EffectRefused& e) {
          s.refused = e.what();
        }
        return s;
      });
  if (smoothed.cancelled) return;
  if (!smoothed.result.refused.empty()) {
    MessageBox(smoothed.result.refused);
    return;
  }
  Change([&](ImageState& next) {
    next.ApplyEffect(fx::NamedEffect(fx::EffectName::SkinOnly), {}, smoothed.result.picture);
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
