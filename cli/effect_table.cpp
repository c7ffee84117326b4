#include "cli/effect_table.h"

#include "effects/filters.h"
#include "effects/smooth_skin.h"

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
  };
  return effects;
}

const Effect* FindEffect(const std::string& name) {
  for (const Effect& e : Effects())
    if (name == e.name) return &e;
  return nullptr;
}

}  // namespace cli
