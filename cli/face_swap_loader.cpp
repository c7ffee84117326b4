/*
 * Calls the face module's exported functions, looking up one by name on each call, and turns their
 * return codes back into exceptions: 1 into EffectRefused, other nonzero codes into
 * std::runtime_error. The module itself lets no exception out. The function types here must match
 * its exported signatures, because reinterpret_cast checks nothing.
 */
#include "cli/face_swap_loader.h"

#include <stdexcept>
#include <string>

#include "imageio/modules.h"

namespace cli {

cv::Mat FaceSwapFromModule(const cv::Mat& photo, const fx::EffectArgs& args) {
  using SwapFn = int (*)(const cv::Mat*, const std::string*, cv::Mat*, std::string*, std::string*);
  void* function = nullptr;
  std::string problem;
  if (!imageio::OpenModule("orlena-fx-face-swap.so", "face swap", {{"orlena_fx_face_swap", &function}}, &problem))
    throw std::runtime_error(problem);
  const auto swap = reinterpret_cast<SwapFn>(function);
  cv::Mat image;
  std::string message, culprit;
  switch (swap(&photo, &args.donor, &image, &message, &culprit)) {
    case 0:
      return image;
    case 1:
      // `culprit` names the file at fault, so that ApplyToOne can blame the donor; empty means the
      // photo itself.
      throw fx::EffectRefused(message, culprit);
    default:
      throw std::runtime_error(message);
  }
}

std::vector<cv::Point2f> LandmarksFromModule(const cv::Mat& photo) {
  using FindFn = int (*)(const cv::Mat*, std::vector<cv::Point2f>*, std::string*);
  void* function = nullptr;
  std::string problem;
  if (!imageio::OpenModule("orlena-fx-face-swap.so", "face's landmarks", {{"orlena_fx_face_landmarks", &function}},
                           &problem))
    throw std::runtime_error(problem);
  std::vector<cv::Point2f> landmarks;
  std::string message;
  switch (reinterpret_cast<FindFn>(function)(&photo, &landmarks, &message)) {
    case 0:
      return landmarks;
    case 1:
      throw fx::EffectRefused(message);
    default:
      throw std::runtime_error(message);
  }
}

void PrepareFaceSwapInModule() {
  void* function = nullptr;
  std::string problem;
  // `problem` is dropped, since this is only a head start and the swap opens the module again.
  if (!imageio::OpenModule("orlena-fx-face-swap.so", "face swap", {{"orlena_fx_prepare_face_swap", &function}}, &problem))
    return;
  reinterpret_cast<void (*)()>(function)();
}

}  // namespace cli
