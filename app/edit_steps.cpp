#include "app/edit_steps.h"

#include <opencv2/imgproc.hpp>

#include "effects/carry_edit.h"

namespace {

cv::Mat RenderStep(const EditStep& step, const cv::Mat& photo, const cv::Mat& sofar) {
  switch (step.kind) {
    case EditStep::Kind::kFilter:
      if (!step.effect) return photo;  // "None"
      if (step.effect->fullSize == fx::FullSize::RunOnPhoto) return step.effect->run(photo, step.args);
      return fx::CarryEdit(step.before, step.after, photo);
    case EditStep::Kind::kEffect:
      if (step.effect && step.effect->fullSize == fx::FullSize::RemadeFromFaces && step.args.faces) {
        try {
          return step.effect->run(sofar, step.args);
        } catch (const fx::EffectRefused&) {
          // Should the face not go onto the larger picture, the save goes
          // on with it carried over, as it looked on screen.
        }
      }
      if (step.before.size() != step.after.size() || step.before.channels() != sofar.channels()) {
        // Pixels of another shape than the picture they replaced: nothing
        // to carry, only to enlarge.
        cv::Mat enlarged;
        cv::resize(step.after, enlarged, sofar.size(), 0, 0, cv::INTER_LINEAR);
        return enlarged;
      }
      return fx::CarryEdit(step.before, step.after, sofar);
    case EditStep::Kind::kMosaicStroke: {
      cv::Mat canvas = sofar.clone();
      fx::PaintMosaicEnlarged(canvas, step.tiles, *step.brushes);
      return canvas;
    }
  }
  return sofar;
}

}  // namespace

cv::Mat RenderAtFullSize(const cv::Mat& photo, const EditSteps& steps, const std::function<bool()>& cancelled) {
  cv::Mat picture = photo;
  for (const auto& step : steps) {
    if (cancelled && cancelled()) throw RenderCancelled();
    picture = RenderStep(*step, photo, picture);
  }
  return picture;
}
