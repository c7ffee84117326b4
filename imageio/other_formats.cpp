#include "imageio/other_formats.h"

#include "imageio/modules.h"

#include <atomic>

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

std::atomic<bool> moduleLoaded{false};

const Module& TheModule() {
  static const Module module = [] {
    Module m;
    void* decode = nullptr;
    void* encode = nullptr;
    m.loaded = OpenModule(kOtherFormatsModule, "image-format",
                          {{"orlena_other_decode", &decode}, {"orlena_other_encode", &encode}}, &m.problem);
    m.decode = reinterpret_cast<DecodeFn>(decode);
    m.encode = reinterpret_cast<EncodeFn>(encode);
    moduleLoaded = m.loaded;
    return m;
  }();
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
  const Module& module = TheModule();
  if (!module.loaded) return Unavailable(module);
  std::string error;
  const int code = module.decode(&bytes, flags, image, &error);
  return FromCode(code, std::move(error));
}

OtherFormatsResult EncodeOtherFormat(const std::string& extension, const cv::Mat& image,
                                     std::vector<uchar>* encoded) {
  const Module& module = TheModule();
  if (!module.loaded) return Unavailable(module);
  std::string error;
  const int code = module.encode(&extension, &image, encoded, &error);
  return FromCode(code, std::move(error));
}

bool OtherFormatsLoaded() { return moduleLoaded; }

}  // namespace imageio
