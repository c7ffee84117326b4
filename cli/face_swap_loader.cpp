#include "cli/face_swap_loader.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "imageio/paths.h"

namespace cli {

cv::Mat FaceSwapFromModule(const cv::Mat& photo, const fx::EffectArgs& args) {
  using SwapFn = int (*)(const cv::Mat*, const std::string*, cv::Mat*, std::string*, std::string*);
  const std::string path = ModulesFolder() + "/orlena-fx-face-swap.so";
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) throw std::runtime_error(std::string("the face swap module cannot be loaded: ") + ::dlerror());
  auto swap = reinterpret_cast<SwapFn>(::dlsym(module, "orlena_fx_face_swap"));
  if (!swap) throw std::runtime_error("the face swap module " + path + " is not the one orlena-fx needs");
  cv::Mat image;
  std::string message, culprit;
  switch (swap(&photo, &args.donor, &image, &message, &culprit)) {
    case 0:
      return image;
    case 1:
      throw fx::EffectRefused(message, culprit);
    default:
      throw std::runtime_error(message);
  }
}

}  // namespace cli
