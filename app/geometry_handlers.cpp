// "Rotate Left", "Rotate Right", "Flip" and "Crop": the photo's shape, each
// change one step, made again on the photo at its own size by "Save".
#include "app/orlena_dlg.h"

void COrlenaDlg::OnRotateLeft() { ChangeShape(fx::EffectName::RotateLeft); }
void COrlenaDlg::OnRotateRight() { ChangeShape(fx::EffectName::RotateRight); }
void COrlenaDlg::OnFlip() { ChangeShape(fx::EffectName::Flip); }

void COrlenaDlg::ChangeShape(fx::EffectName name, const fx::EffectArgs& args) {
  if (!RequirePhoto()) return;
  // The photo takes a new shape: fitted again, as a new photo is.
  Change([&](ImageState& next) { next.ApplyGeometry(fx::NamedEffect(name), args); }, Fit::kYes);
}

void COrlenaDlg::OnCrop() {
  if (!RequirePhoto()) return;
  // The frame takes the mouse over the picture: the brush is put away.
  m_state.EndMosaic();
  ShowState();
  CropTool::Handlers handlers;
  handlers.apply = [this](const cv::Rect& rect) {
    CallHandler("crop the photo", [&] {
      m_crop.Stop();
      // The whole photo kept is no change.
      if (rect == cv::Rect(cv::Point(), m_state.SaveSize())) return;
      fx::EffectArgs args;
      args.rect = rect;
      ChangeShape(fx::EffectName::Crop, args);
    });
  };
  handlers.leave = [this] { CallHandler("leave the crop", [&] { m_crop.Stop(); }); };
  m_crop.Start(m_view.Widget(), m_state.SaveSize(), ViewGeometry().OnView(), std::move(handlers));
}

void COrlenaDlg::UpdateCropTool() {
  if (m_crop.Active() && m_state.HasPhoto()) m_crop.SetMapping(ViewGeometry().OnView());
}
