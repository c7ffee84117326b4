/*
 * Holds a table of effects by command-line name, each row joining a function over a photo with the
 * option bits it takes and needs. FindEffect returns a row, whose `run` gets the photo and the
 * EffectArgs and returns the image. The wrappers bring functions of different shapes to that one
 * signature. The face swap is loaded from a shared module when its row runs, and failures there
 * are thrown as std::runtime_error.
 */
#include "cli/effect_table.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <stdexcept>
#include <string>

#include "effects/filters.h"
#include "effects/mosaic.h"
#include "effects/oil_paint.h"
#include "effects/smooth_skin.h"

namespace cli {
namespace {

cv::Mat Smooth(const cv::Mat& photo, const EffectArgs&) {
  // Copying a cv::Mat shares its pixels, so without the clone the smoothing, which works in place,
  // would change the caller's photo.
  cv::Mat image = photo.clone();
  fx::SmoothSkin(image);
  return image;
}

// The filter is a template argument, so each instance is a plain function that fits the `run`
// pointer.
template <cv::Mat (*kFilter)(const cv::Mat&)>
cv::Mat Filter(const cv::Mat& photo, const EffectArgs&) {
  return kFilter(photo);
}

cv::Mat Oil(const cv::Mat& photo, const EffectArgs& args) {
  // Without the kBrush bit `brush` holds 0, which is no brush size, so the bit is tested before
  // the value is used.
  return fx::OilPaint(photo, (args.given & kBrush) ? args.brush : 1);
}

// The slider of the window goes from 1 to 8; anything else is refused rather
// than quietly clamped.
std::string CheckOilBrush(const EffectArgs& args) {
  if ((args.given & kBrush) && (args.brush < 1 || args.brush > 8))
    return "--brush for 'oil' is 1 to 8, not " + std::to_string(args.brush);
  return "";
}

cv::Mat Mosaic(const cv::Mat& photo, const EffectArgs&) {
  cv::Mat tiles;
  fx::MakeMosaic(photo, tiles, 20);
  return tiles;
}

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  // readlink adds no terminating null, hence the string built from the length. A result that fills
  // the buffer may have been cut short and counts as a failure.
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || length == static_cast<ssize_t>(sizeof buffer)) return ".";
  const std::string path(buffer, static_cast<std::size_t>(length));
  // "/opt/bin/orlena-fx" gives "/opt/bin".
  return path.substr(0, path.rfind('/'));
}

// The photo receives the face of --donor, at its full size. The face swap
// lives in a module beside the executable (face_swap_module.cpp), opened
// only here.
cv::Mat FaceSwap(const cv::Mat& photo, const EffectArgs& args) {
  using SwapFn = int (*)(const cv::Mat*, const std::string*, cv::Mat*, std::string*);
  const std::string path = ProgramFolder() + "/orlena-fx-face-swap.so";
  // RTLD_NOW resolves the module's functions at once, so a missing one is reported here and not in
  // the middle of a swap.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) throw std::runtime_error(std::string("the face swap module cannot be loaded: ") + ::dlerror());
  auto swap = reinterpret_cast<SwapFn>(::dlsym(module, "orlena_fx_face_swap"));
  if (!swap) throw std::runtime_error("the face swap module " + path + " is not the one orlena-fx needs");
  cv::Mat image;
  std::string message;
  if (swap(&photo, &args.donor, &image, &message) != 0) throw std::runtime_error(message);
  return image;
}

}  // namespace

const std::vector<Effect>& Effects() {
  // Fields left out at the end of a row take their defaults: no options accepted, none needed, no
  // check. The donor is in both masks because the face swap takes it and cannot run without it.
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
