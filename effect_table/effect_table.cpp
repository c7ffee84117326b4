#include "effect_table/effect_table.h"

#include <stdexcept>
#include <string>

#include "effects/filters.h"
#include "effects/mosaic.h"
#include "effects/oil_paint.h"
#include "effects/plain/mosaic_plain.h"
#include "effects/plain/oil_paint_plain.h"
#include "effects/plain/plain_filters.h"
#include "effects/plain/smooth_skin_plain.h"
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
  // Get looks the setting up by its address, so the object named in the template must be the same
  // one the row lists in `settings`.
  return kEffect(photo, args.Get(kSetting));
}

cv::Mat PlainSmooth(const cv::Mat& photo, const EffectArgs&) {
  cv::Mat smoothed = photo.clone();
  plain::SmoothSkin(smoothed);
  return smoothed;
}

// The whole photo as the brush would leave it after covering every pixel.
cv::Mat Mosaic(const cv::Mat& photo, const EffectArgs&) {
  cv::Mat tiles;
  MakeMosaic(photo, tiles, kMosaicCellSize);
  return tiles;
}

cv::Mat PlainMosaic(const cv::Mat& photo, const EffectArgs&) {
  cv::Mat tiles;
  plain::MakeMosaic(photo, tiles, kMosaicCellSize);
  return tiles;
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

// Shared by the whole process and not guarded by a lock, so it should be set at start-up, before
// effects run.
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
  using R = ResultKind;
  static const std::vector<Effect> effects = {
      {.listItem = nullptr, .cliName = "smooth", .summary = "skin smoothing (\"Face Orlena\")",
       .input = I::Working, .run = Smooth, .name = N::Smooth,
       .result = R::AsInput, .plain = PlainSmooth,
       .manual = "Skin smoothing (\"Face Orlena\"), of the whole photo."},
      // Carried over at the photo's size as "Face Orlena" is: where the
      // mask kept the picture, the carry keeps the photo's own pixels.
      {.listItem = nullptr, .cliName = "smooth",
       .summary = "the same smoothing on the face's skin alone, found by its landmarks (\"Skin only\")",
       .input = I::Working, .run = SkinOnly, .name = N::SkinOnly, .cliSwitch = "--skin-only", .findsFaces = true,
       .result = R::AsInput,
       .manual = "The same smoothing on the skin of the photo's face alone (\"Skin only\"): the face is found "
                 "with the landmark model, as faceswap finds it, and smoothed within its outline from the jaw up "
                 "over the forehead, with soft edges; the eyes, brows, lips and nostrils, the hair and the "
                 "background keep the photo's own pixels. A photo without a face is refused (\"Please open a "
                 "photo which has a face!\") and nothing is written for it."},
      // Lomo's one neighbourhood is a 2 x 2 mean, a softening of half a
      // pixel (its reach: one pixel); run on the photo, it keeps the
      // photo's detail (fine print stays readable) where carrying the
      // fitted picture's softening over would blur it by four photo pixels.
      // Its look is that of the photo without the fitted picture's
      // softening, below the usual figure.
      {.listItem = "Lomo", .cliName = "lomo", .summary = "filter \"Lomo\"",
       .input = I::FilterBase, .run = Filter<Lomo>, .fullSize = F::RunOnPhoto,
       .plain = Filter<plain::Lomo>, .savedLook = {.lookDb = 28.0}, .benchGoalMs = 15, .reach = 1,
       .wholeRows = true},
      // Sketch, Comic Strip and Neon draw lines one fitted pixel wide
      // (edges, gradients) that no enlargement keeps once scaled down again:
      // the saved photo shows them as smooth lines, and the print redrawn as
      // lines of their own.
      {.listItem = "Sketch", .cliName = "sketch", .summary = "filter \"Sketch\" (grey result)",
       .input = I::FilterBase, .run = Filter<Sketch>,
       .result = R::Grey, .plain = Filter<plain::Sketch>, .alsoTakes = {CV_8UC4},
       .savedLook = {.lookDb = 28.5, .printContrast = 0.6}, .benchGoalMs = 15},
      {.listItem = "Nostalgic", .cliName = "nostalgic", .summary = "filter \"Nostalgic\"",
       .input = I::FilterBase, .run = Filter<Nostalgic>, .fullSize = F::RunOnPhoto,
       .plain = Filter<plain::Nostalgic>, .perPixel = true, .benchGoalMs = 5, .reach = 0},
      {.listItem = "Comic Strip", .cliName = "comic-strip", .summary = "filter \"Comic Strip\" (grey result)",
       .input = I::FilterBase, .run = Filter<ComicStrip>,
       .result = R::Grey, .plain = Filter<plain::ComicStrip>, .perPixel = true,
       .savedLook = {.lookDb = 31.0, .printContrast = 0.55}, .benchGoalMs = 5},
      // Cartoon flattens the print on screen too. The benchmark judges it
      // against the library calls it is built on.
      {.listItem = "Cartoon", .cliName = "cartoon", .summary = "filter \"Cartoon\"",
       .input = I::FilterBase, .run = Filter<Cartoon>,
       .plain = Filter<plain::Cartoon>, .savedLook = {.printContrast = std::nullopt}},
      // Magic Mirror mirrors the other half over the print.
      {.listItem = "Magic Mirror", .cliName = "magic-mirror", .summary = "filter \"Magic Mirror\"",
       .input = I::FilterBase, .run = Filter<MagicMirror>,
       .plain = Filter<plain::MagicMirror>, .savedLook = {.printContrast = std::nullopt}, .benchGoalMs = 5},
      // Relief and Carving redraw the print as lines of their own.
      {.listItem = "Relief", .cliName = "relief", .summary = "filter \"Relief\"",
       .input = I::FilterBase, .run = Filter<Relief>,
       .plain = Filter<plain::Relief>, .savedLook = {.printContrast = 0.6}, .benchGoalMs = 5},
      {.listItem = "Carving", .cliName = "carving", .summary = "filter \"Carving\"",
       .input = I::FilterBase, .run = Filter<Carving>,
       .plain = Filter<plain::Carving>, .savedLook = {.printContrast = 0.6}, .benchGoalMs = 5},
      // Ghost fades all of the print.
      {.listItem = "Ghost", .cliName = "ghost", .summary = "filter \"Ghost\"",
       .input = I::FilterBase, .run = Filter<Ghost>,
       .plain = Filter<plain::Ghost>, .savedLook = {.printContrast = 0.12}, .benchGoalMs = 15},
      // Dark and Light change every sample alike, of any picture kind.
      {.listItem = "Dark", .cliName = "dark", .summary = "filter \"Dark\"",
       .input = I::FilterBase, .run = Filter<Dark>, .fullSize = F::RunOnPhoto,
       .plain = Filter<plain::Dark>, .perPixel = true, .alsoTakes = {CV_8UC1, CV_8UC4}, .benchGoalMs = 5,
       .reach = 0},
      {.listItem = "Punch", .cliName = "punch", .summary = "filter \"Punch\"",
       .input = I::FilterBase, .run = Filter<Punch>, .fullSize = F::RunOnPhoto,
       .plain = Filter<plain::Punch>, .perPixel = true, .benchGoalMs = 5, .reach = 0},
      {.listItem = "Neon", .cliName = "neon", .summary = "filter \"Neon\"",
       .input = I::FilterBase, .run = Filter<Neon>,
       .plain = Filter<plain::Neon>, .savedLook = {.lookDb = 24.0, .printContrast = 0.55}, .benchGoalMs = 5},
      {.listItem = "Light", .cliName = "light", .summary = "filter \"Light\"",
       .input = I::FilterBase, .run = Filter<Light>, .fullSize = F::RunOnPhoto,
       .plain = Filter<plain::Light>, .perPixel = true, .alsoTakes = {CV_8UC1, CV_8UC4}, .benchGoalMs = 5,
       .reach = 0},
      // Oil painting flattens the print on screen too.
      {.listItem = nullptr, .cliName = "oil", .summary = "oil painting (\"Oil Paint\")",
       .input = I::FilterBase, .run = WithSetting<OilPaint, kOilBrushSize>, .settings = {&kOilBrushSize},
       .name = N::Oil, .plain = WithSetting<plain::OilPaint, kOilBrushSize>,
       .savedLook = {.printContrast = std::nullopt}},
      // The brush's cells paint over the print.
      {.listItem = nullptr, .cliName = "mosaic", .summary = "the whole photo as the mosaic brush paints it",
       .input = I::Working, .run = Mosaic,
       .result = R::AsInput, .plain = PlainMosaic, .savedLook = {.printContrast = std::nullopt},
       .manual = "The whole photo as the mosaic brush paints it, in cells of " + std::to_string(kMosaicCellSize) +
                 " by " + std::to_string(kMosaicCellSize) + " pixels."},
      {.listItem = nullptr, .cliName = "faceswap",
       .summary = "the face of --donor PATH blended into the photo's face (\"Face swap\")",
       .input = I::Working, .run = FaceSwap, .needsDonor = true, .name = N::FaceSwap, .fullSize = F::RemadeFromFaces,
       .findsFaces = true,
       .manual = "The face of the photo --donor names, blended into the face of each INPUT. "
                 "Both must show a face that lies clear of the edges."},
      // Moved pixels, never resampled; the window's turn, mirror and crop.
      {.listItem = nullptr, .cliName = "rotate-left",
       .summary = "the photo turned a quarter turn anticlockwise (\"Rotate Left\")",
       .input = I::Working, .run = Geometric<GeometryEdit::RotateLeft>, .name = N::RotateLeft,
       .fullSize = F::Geometric, .result = R::AsInput},
      {.listItem = nullptr, .cliName = "rotate-right",
       .summary = "the photo turned a quarter turn clockwise (\"Rotate Right\")",
       .input = I::Working, .run = Geometric<GeometryEdit::RotateRight>, .name = N::RotateRight,
       .fullSize = F::Geometric, .result = R::AsInput},
      {.listItem = nullptr, .cliName = "flip", .summary = "the photo mirrored left to right (\"Flip\")",
       .input = I::Working, .run = Geometric<GeometryEdit::Flip>, .name = N::Flip,
       .fullSize = F::Geometric, .result = R::AsInput},
      {.listItem = nullptr, .cliName = "crop",
       .summary = "the part of the photo that --rect X,Y,W,H gives, in its own pixels (\"Crop\")",
       .input = I::Working, .run = Crop, .name = N::Crop, .fullSize = F::Geometric, .needsRect = true,
       .result = R::AsInput},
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
  // Many rows are Unnamed, and a search for that value would return the first of them, Lomo; it
  // goes to the throw instead.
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
    // Points into the static table, which is never changed after it is built, so the pointers stay
    // valid. Rows with a null listItem, such as oil and mosaic, are left out.
    std::vector<const Effect*> list;
    for (const Effect& e : Effects())
      if (e.listItem) list.push_back(&e);
    return list;
  }();
  return filters;
}

}  // namespace fx
