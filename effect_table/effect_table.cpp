#include "effect_table/effect_table.h"

#include <stdexcept>
#include <string>

#include "effects/filters.h"
#include "effects/mosaic.h"
#include "effects/oil_paint.h"
#include "effects/smooth_skin.h"
#include "effect_table/skin_only.h"

namespace fx {

const char* const kNoFilterItem = "None";

namespace {

cv::Mat Smooth(const cv::Mat& photo, const EffectArgs&) { return SmoothedSkin(photo); }

template <cv::Mat (*kFilter)(const cv::Mat&)>
cv::Mat Filter(const cv::Mat& photo, const EffectArgs&) {
  return kFilter(photo);
}

// An effect of one setting, given its value or its default.
template <cv::Mat (*kEffect)(const cv::Mat&, int), const IntSetting& kSetting>
cv::Mat WithSetting(const cv::Mat& photo, const EffectArgs& args) {
  return kEffect(photo, args.Get(kSetting));
}

// The whole photo as the brush would leave it after covering every pixel.
cv::Mat Mosaic(const cv::Mat& photo, const EffectArgs&) {
  cv::Mat tiles;
  MakeMosaic(photo, tiles, kMosaicCellSize);
  return tiles;
}

// A row that runs on the photo at its own size, each pixel reading the
// picture at most `reach` pixels away, on whole rows if `wholeRows`.
Effect OnPhoto(Effect row, int reach, bool wholeRows = false) {
  row.fullSize = FullSize::RunOnPhoto;
  row.reach = reach;
  row.wholeRows = wholeRows;
  return row;
}

template <GeometryEdit (*kEdit)()>
cv::Mat Geometric(const cv::Mat& photo, const EffectArgs&) {
  return Apply(kEdit(), photo);
}

cv::Mat Crop(const cv::Mat& photo, const EffectArgs& args) {
  try {
    return Apply(GeometryEdit::Crop(args.rect), photo);
  } catch (const std::invalid_argument& e) {
    // A rectangle that misses the photo is the user's to mend.
    throw EffectRefused(e.what());
  }
}

FaceSwapFunction g_faceSwap = nullptr;

cv::Mat FaceSwap(const cv::Mat& photo, const EffectArgs& args) {
  if (!g_faceSwap) throw std::runtime_error("this program was built without the face swap");
  return g_faceSwap(photo, args);
}

LandmarkFinder g_findLandmarks = nullptr;

cv::Mat SkinOnly(const cv::Mat& photo, const EffectArgs&) {
  if (!g_findLandmarks) throw std::runtime_error("this program was built without the face's landmarks");
  return SmoothedSkinOnly(photo, g_findLandmarks(photo));
}

}  // namespace

void UseFaceSwap(FaceSwapFunction swap) { g_faceSwap = swap; }
void UseLandmarkFinder(LandmarkFinder find) { g_findLandmarks = find; }

const std::vector<Effect>& Effects() {
  using I = EffectInput;
  using N = EffectName;
  using F = FullSize;
  static const std::vector<Effect> effects = {
      {nullptr, "smooth", "skin smoothing (\"Face Orlena\")", I::Working, Smooth, {}, false, N::Smooth},
      // Carried over at the photo's size as "Face Orlena" is: where the
      // mask kept the picture, the carry keeps the photo's own pixels.
      {nullptr, "smooth", "the same smoothing on the face's skin alone, found by its landmarks (\"Skin only\")",
       I::Working, SkinOnly, {}, false, N::SkinOnly, F::Carried, false, "--skin-only", true},
      // Lomo's one neighbourhood is a 2 x 2 mean, a softening of half a
      // pixel (its reach: the pixel above and to the left); run on the
      // photo, it keeps the photo's detail (fine print stays readable) where
      // carrying the fitted picture's softening over would blur it by four
      // photo pixels.
      OnPhoto({"Lomo", "lomo", "filter \"Lomo\"", I::FilterBase, Filter<Lomo>}, 1, true),
      {"Sketch", "sketch", "filter \"Sketch\" (grey result)", I::FilterBase, Filter<Sketch>},
      OnPhoto({"Nostalgic", "nostalgic", "filter \"Nostalgic\"", I::FilterBase, Filter<Nostalgic>}, 0),
      {"Comic Strip", "comic-strip", "filter \"Comic Strip\" (grey result)", I::FilterBase, Filter<ComicStrip>},
      {"Cartoon", "cartoon", "filter \"Cartoon\"", I::FilterBase, Filter<Cartoon>},
      {"Magic Mirror", "magic-mirror", "filter \"Magic Mirror\"", I::FilterBase, Filter<MagicMirror>},
      {"Relief", "relief", "filter \"Relief\"", I::FilterBase, Filter<Relief>},
      {"Carving", "carving", "filter \"Carving\"", I::FilterBase, Filter<Carving>},
      {"Ghost", "ghost", "filter \"Ghost\"", I::FilterBase, Filter<Ghost>},
      OnPhoto({"Dark", "dark", "filter \"Dark\"", I::FilterBase, Filter<Dark>}, 0),
      OnPhoto({"Punch", "punch", "filter \"Punch\"", I::FilterBase, Filter<Punch>}, 0),
      {"Neon", "neon", "filter \"Neon\"", I::FilterBase, Filter<Neon>},
      OnPhoto({"Light", "light", "filter \"Light\"", I::FilterBase, Filter<Light>}, 0),
      {nullptr, "oil", "oil painting (\"Oil Paint\")", I::FilterBase,
       WithSetting<OilPaint, kOilBrushSize>, {&kOilBrushSize}, false, N::Oil},
      {nullptr, "mosaic", "the whole photo as the mosaic brush paints it", I::Working, Mosaic},
      {nullptr, "faceswap", "the face of --donor PATH blended into the photo's face (\"Face swap\")",
       I::Working, FaceSwap, {}, true, N::FaceSwap, F::RemadeFromFaces, false, nullptr, true},
      // Moved pixels, never resampled; the window's turn, mirror and crop.
      {nullptr, "rotate-left", "the photo turned a quarter turn anticlockwise (\"Rotate Left\")", I::Working,
       Geometric<GeometryEdit::RotateLeft>, {}, false, N::RotateLeft, F::Geometric},
      {nullptr, "rotate-right", "the photo turned a quarter turn clockwise (\"Rotate Right\")", I::Working,
       Geometric<GeometryEdit::RotateRight>, {}, false, N::RotateRight, F::Geometric},
      {nullptr, "flip", "the photo mirrored left to right (\"Flip\")", I::Working, Geometric<GeometryEdit::Flip>,
       {}, false, N::Flip, F::Geometric},
      {nullptr, "crop", "the part of the photo that --rect X,Y,W,H gives, in its own pixels (\"Crop\")",
       I::Working, Crop, {}, false, N::Crop, F::Geometric, true},
  };
  return effects;
}

const Effect* FindEffect(const std::string& cliName) {
  for (const Effect& e : Effects())
    if (cliName == e.cliName && !e.cliSwitch) return &e;
  return nullptr;
}

const Effect* FindEffect(const std::string& cliName, const std::string& cliSwitch) {
  for (const Effect& e : Effects())
    if (cliName == e.cliName && e.cliSwitch && cliSwitch == e.cliSwitch) return &e;
  return nullptr;
}

const Effect& NamedEffect(EffectName name) {
  if (name != EffectName::Unnamed)
    for (const Effect& e : Effects())
      if (e.name == name) return e;
  throw std::logic_error("no effect has that name");
}

GeometryEdit GeometryOf(const Effect& row, const EffectArgs& args) {
  switch (row.name) {
    case EffectName::RotateLeft: return GeometryEdit::RotateLeft();
    case EffectName::RotateRight: return GeometryEdit::RotateRight();
    case EffectName::Flip: return GeometryEdit::Flip();
    case EffectName::Crop: return GeometryEdit::Crop(args.rect);
    default: throw std::logic_error(std::string(row.cliName) + " is no geometric edit");
  }
}

const std::vector<const Effect*>& FilterListEffects() {
  static const std::vector<const Effect*> filters = [] {
    std::vector<const Effect*> list;
    for (const Effect& e : Effects())
      if (e.listItem) list.push_back(&e);
    return list;
  }();
  return filters;
}

}  // namespace fx
