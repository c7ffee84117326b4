#include "imageio/other_formats.h"

#include "imageio/paths.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>

namespace imageio {

const char kOtherFormatsModule[] = "orlena-other-formats.so";

namespace {

using DecodeFn = int (*)(const std::vector<uchar>*, int, cv::Mat*, std::string*);
using EncodeFn = int (*)(const std::string*, const cv::Mat*, std::vector<uchar>*, std::string*);

struct Module {
  DecodeFn decode = nullptr;
  EncodeFn encode = nullptr;
  std::string problem;  // why it could not be loaded
  bool loaded = false;
};

std::mutex moduleMutex;
Module* loadedModule = nullptr;

// Loaded once and never unloaded: OpenCV's codecs keep global state.
Module& TheModule() {
  std::lock_guard<std::mutex> lock(moduleMutex);
  if (loadedModule) return *loadedModule;
  static Module module;
  const std::string path = ModulesFolder() + "/" + kOtherFormatsModule;
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    module.problem = "the image-format module cannot be loaded (" + std::string(why ? why : path) + ")";
  } else {
    module.decode = reinterpret_cast<DecodeFn>(::dlsym(handle, "orlena_other_decode"));
    module.encode = reinterpret_cast<EncodeFn>(::dlsym(handle, "orlena_other_encode"));
    if (!module.decode || !module.encode)
      module.problem = "the image-format module " + path + " is not the one this program needs";
    else
      module.loaded = true;
  }
  loadedModule = &module;
  return module;
}

OtherFormatsResult FromCode(int code, std::string error) {
  OtherFormatsResult result;
  result.status = code == 0 ? OtherFormatsResult::Ok : code == 1 ? OtherFormatsResult::Empty : OtherFormatsResult::Threw;
  result.error = std::move(error);
  return result;
}

OtherFormatsResult Unavailable(const Module& module) {
  OtherFormatsResult result;
  result.status = OtherFormatsResult::Unavailable;
  result.error = module.problem;
  return result;
}

}  // namespace

OtherFormatsResult DecodeOtherFormat(const std::vector<uchar>& bytes, int flags, cv::Mat* image) {
  Module& module = TheModule();
  if (!module.loaded) return Unavailable(module);
  std::string error;
  const int code = module.decode(&bytes, flags, image, &error);
  return FromCode(code, std::move(error));
}

OtherFormatsResult EncodeOtherFormat(const std::string& extension, const cv::Mat& image,
                                     std::vector<uchar>* encoded) {
  Module& module = TheModule();
  if (!module.loaded) return Unavailable(module);
  std::string error;
  const int code = module.encode(&extension, &image, encoded, &error);
  return FromCode(code, std::move(error));
}

bool OtherFormatsLoaded() {
  std::lock_guard<std::mutex> lock(moduleMutex);
  return loadedModule && loadedModule->loaded;
}

}  // namespace imageio
