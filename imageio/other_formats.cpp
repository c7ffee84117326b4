/*
 * Forwards decoding, encoding and HEIF metadata calls to a module that is opened on the first of
 * them. Each public function fetches the shared module record, returns Unavailable with the stored
 * reason if loading failed, and otherwise calls through a function pointer and turns the integer
 * it gets back into an OtherFormatsResult. The record is built once and then only read; a separate
 * atomic flag tells whether loading succeeded.
 */
#include "imageio/other_formats.h"

#include "imageio/modules.h"
#include "imageio/native_codecs.h"

#include <atomic>

namespace imageio {

const char kOtherFormatsModule[] = "orlena-other-formats.so";

namespace {

using DecodeFn = int (*)(const std::vector<uchar>*, int, cv::Mat*, std::string*);
using EncodeFn = int (*)(const std::string*, const cv::Mat*, std::vector<uchar>*, std::string*);
using HeifDecodeFn = int (*)(const std::vector<uchar>*, bool (*)(long, long), cv::Mat*, std::string*);
using HeifMetadataFn = int (*)(const std::vector<uchar>*, MetadataBlocks*, std::string*);
using HeifEncodeFn = int (*)(const std::string*, const cv::Mat*, const MetadataBlocks*, std::vector<uchar>*,
                             std::string*, std::string*);

// The pointers may be called only when loaded is true, which each public function checks first.
struct Module {
  DecodeFn decode = nullptr;
  EncodeFn encode = nullptr;
  HeifDecodeFn heifDecode = nullptr;
  HeifDecodeFn heifDecodeAlpha = nullptr;
  HeifMetadataFn heifMetadata = nullptr;
  HeifEncodeFn heifEncode = nullptr;
  std::string problem;  // why it could not be loaded
  bool loaded = false;
};

// Kept outside TheModule so that it can be read without causing a load.
std::atomic<bool> moduleLoaded{false};

const Module& TheModule() {
  // A local static is initialised once even when several threads arrive together; the others wait.
  // A failed load is kept too, so later calls report the same problem without another try.
  static const Module module = [] {
    Module m;
    void* decode = nullptr;
    void* encode = nullptr;
    void* heifDecode = nullptr;
    void* heifDecodeAlpha = nullptr;
    void* heifMetadata = nullptr;
    void* heifEncode = nullptr;
    m.loaded = OpenModule(kOtherFormatsModule, "image-format",
                          {{"orlena_other_decode", &decode},
                           {"orlena_other_encode", &encode},
                           {"orlena_heif_decode", &heifDecode},
                           {"orlena_heif_decode_alpha", &heifDecodeAlpha},
                           {"orlena_heif_metadata", &heifMetadata},
                           {"orlena_heif_encode", &heifEncode}},
                          &m.problem);
    // The symbols are looked up by name alone, so neither compiler nor linker checks these casts:
    // each function type above must be kept equal to the module's own signature by hand.
    m.decode = reinterpret_cast<DecodeFn>(decode);
    m.encode = reinterpret_cast<EncodeFn>(encode);
    m.heifDecode = reinterpret_cast<HeifDecodeFn>(heifDecode);
    m.heifDecodeAlpha = reinterpret_cast<HeifDecodeFn>(heifDecodeAlpha);
    m.heifMetadata = reinterpret_cast<HeifMetadataFn>(heifMetadata);
    m.heifEncode = reinterpret_cast<HeifEncodeFn>(heifEncode);
    moduleLoaded = m.loaded;
    return m;
  }();
  return module;
}

// The module's results: 0 done, 1 refused, 2 failed or threw, 3 too large,
// 4 incomplete.
OtherFormatsResult FromCode(int code, std::string error) {
  // Indexed by the module's code, not by the enum's value: code 3 gives TooLarge, which is 4 in
  // the enum because Unavailable, which has no code, stands before it.
  static const OtherFormatsResult::Status kStatus[] = {OtherFormatsResult::Ok, OtherFormatsResult::Empty,
                                                       OtherFormatsResult::Threw, OtherFormatsResult::TooLarge,
                                                       OtherFormatsResult::Incomplete};
  OtherFormatsResult result;
  // A code outside the table, such as -1 or 5, counts as Threw instead of indexing past its ends.
  result.status = code >= 0 && code <= 4 ? kStatus[code] : OtherFormatsResult::Threw;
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

OtherFormatsResult DecodeHeif(const std::vector<uchar>& bytes, cv::Mat* image) {
  const Module& module = TheModule();
  if (!module.loaded) return Unavailable(module);
  std::string error;
  // The size check is handed over as a function pointer, so the module applies the caller's limit.
  const int code = module.heifDecode(&bytes, &WithinSizeLimit, image, &error);
  return FromCode(code, std::move(error));
}

OtherFormatsResult DecodeHeifWithAlpha(const std::vector<uchar>& bytes, cv::Mat* image) {
  const Module& module = TheModule();
  if (!module.loaded) return Unavailable(module);
  std::string error;
  // Has the same function type as heifDecode, so mixing up the two would compile unnoticed.
  const int code = module.heifDecodeAlpha(&bytes, &WithinSizeLimit, image, &error);
  return FromCode(code, std::move(error));
}

// PhotoMetadata uses the blocks only when the status is Ok; otherwise the error becomes its
// Problem().
OtherFormatsResult ReadHeifMetadata(const std::vector<uchar>& bytes, MetadataBlocks* blocks) {
  const Module& module = TheModule();
  if (!module.loaded) return Unavailable(module);
  std::string error;
  const int code = module.heifMetadata(&bytes, blocks, &error);
  return FromCode(code, std::move(error));
}

OtherFormatsResult EncodeHeif(const std::string& extension, const cv::Mat& image, const MetadataBlocks& blocks,
                              std::vector<uchar>* encoded, std::string* dropped) {
  const Module& module = TheModule();
  if (!module.loaded) return Unavailable(module);
  std::string error;
  // The error goes before dropped here; both are string pointers, so swapping them would compile
  // too.
  const int code = module.heifEncode(&extension, &image, &blocks, encoded, &error, dropped);
  return FromCode(code, std::move(error));
}

// False before the first use and after a failed load alike.
bool OtherFormatsLoaded() { return moduleLoaded; }

}  // namespace imageio
