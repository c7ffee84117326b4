#include "cli/effect_table.h"

#include <sstream>
#include <stdexcept>

#include "effects/filters.h"
#include "effects/mosaic.h"
#include "effects/oil_paint.h"
#include "effects/smooth_skin.h"
#include "face/face_swap.h"

namespace cli {
namespace {

cv::Mat Smooth(const cv::Mat& photo, const EffectArgs&) {
  cv::Mat image = photo.clone();
  fx::SmoothSkin(image);
  return image;
}

template <cv::Mat (*kFilter)(const cv::Mat&)>
cv::Mat Filter(const cv::Mat& photo, const EffectArgs&) {
  return kFilter(photo);
}

cv::Mat Oil(const cv::Mat& photo, const EffectArgs& args) {
  return fx::OilPaint(photo, (args.given & kBrush) ? args.brush : 1);
}

// The slider of the window goes from 1 to 8; anything else is refused rather
// than quietly clamped.
std::string CheckOilBrush(const EffectArgs& args) {
  if ((args.given & kBrush) && (args.brush < kMinBrush || args.brush > kMaxBrush))
    return "--brush for 'oil' is " + std::to_string(kMinBrush) + " to " + std::to_string(kMaxBrush) +
           ", not " + std::to_string(args.brush);
  return "";
}

cv::Mat Mosaic(const cv::Mat& photo, const EffectArgs&) {
  cv::Mat tiles;
  fx::MakeMosaic(photo, tiles, 20);
  return tiles;
}

// The photo receives the face of --donor, at its full size.
cv::Mat FaceSwap(const cv::Mat& photo, const EffectArgs& args) {
  std::ostringstream progress;  // the window's progress lines; not ours to print
  face::FaceSwapOutcome outcome =
      face::SwapFaceFromFile(photo, args.donor, face::LandmarkModelPath(), progress);
  switch (outcome.kind) {
    case face::FaceSwapOutcome::Swapped:
      return outcome.image;
    default:
      throw std::runtime_error(outcome.message);
  }
}

}  // namespace

const std::vector<Effect>& Effects() {
  static const std::vector<Effect> effects = {
      {"smooth", "skin smoothing (\"Face Orlena\")", Smooth},
      {"lomo", "filter \"Lomo\"", Filter<fx::Lomo>},
      {"sketch", "filter \"Sketch\" (grey result)", Filter<fx::Sketch>},
      {"nostalgic", "filter \"Nostalgic\"", Filter<fx::Nostalgic>},
      {"comic-strip", "filter \"Comic Strip\" (grey result)", Filter<fx::ComicStrip>},
      {"cartoon", "filter \"Cartoon\"", Filter<fx::Cartoon>},
      {"magic-mirror", "filter \"Magic Mirror\"", Filter<fx::MagicMirror>},
      {"relief", "filter \"Relief\"", Filter<fx::Relief>},
      {"carving", "filter \"Carving\"", Filter<fx::Carving>},
      {"ghost", "filter \"Ghost\"", Filter<fx::Ghost>},
      {"dark", "filter \"Dark\"", Filter<fx::Dark>},
      {"punch", "filter \"Punch\"", Filter<fx::Punch>},
      {"neon", "filter \"Neon\"", Filter<fx::Neon>},
      {"light", "filter \"Light\"", Filter<fx::Light>},
      {"oil", "oil painting (\"Oil Paint\"), --brush 1 to 8, default 1", Oil, kBrush, 0,
       CheckOilBrush},
      {"mosaic", "the whole photo as the mosaic brush paints it, 20 x 20 cells", Mosaic},
      {"faceswap", "the face of --donor PATH blended into the photo's face (\"Face swap\")",
       FaceSwap, kDonor, kDonor},
  };
  return effects;
}

const Effect* FindEffect(const std::string& name) {
  for (const Effect& e : Effects())
    if (name == e.name) return &e;
  return nullptr;
}

}  // namespace cli
