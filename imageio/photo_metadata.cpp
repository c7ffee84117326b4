// Exiv2 does the reading and writing in its own module (metadata_module.cpp),
// opened the first time a photo shows metadata, so that a photo without any
// costs nothing for it.
#include "imageio/photo_metadata.h"

#include "imageio/metadata_presence.h"
#include "imageio/modules.h"

namespace {

using ReadFn = int (*)(const std::vector<uchar>*, void**, std::string*);
using FreeFn = void (*)(void*);
using EmbedFn = void (*)(const void*, std::vector<uchar>*, int, int, int, std::string*);

struct Module {
  ReadFn read = nullptr;
  FreeFn free = nullptr;
  EmbedFn embed = nullptr;
  std::string problem;  // why it could not be loaded
  bool loaded = false;
};

const Module& TheModule() {
  static const Module module = [] {
    Module m;
    void* read = nullptr;
    void* free = nullptr;
    void* embed = nullptr;
    m.loaded = imageio::OpenModule(
        "orlena-metadata.so", "metadata",
        {{"orlena_metadata_read", &read}, {"orlena_metadata_free", &free}, {"orlena_metadata_embed", &embed}},
        &m.problem);
    m.read = reinterpret_cast<ReadFn>(read);
    m.free = reinterpret_cast<FreeFn>(free);
    m.embed = reinterpret_cast<EmbedFn>(embed);
    return m;
  }();
  return module;
}

}  // namespace

// What the module read, owned by it; or why nothing could be read.
struct PhotoMetadata::Contents {
  void* read = nullptr;
  std::string problem;

  ~Contents() {
    if (read) TheModule().free(read);
  }
};

PhotoMetadata PhotoMetadata::Read(const std::vector<uchar>& bytes) {
  PhotoMetadata metadata;
  if (!imageio::MayCarryMetadata(bytes)) return metadata;
  auto contents = std::make_shared<Contents>();
  const Module& module = TheModule();
  if (!module.loaded) {
    contents->problem = module.problem;
  } else if (module.read(&bytes, &contents->read, &contents->problem) == 0) {
    return metadata;
  }
  metadata.m_contents = std::move(contents);
  return metadata;
}

bool PhotoMetadata::Empty() const { return !m_contents || !m_contents->read; }

std::string PhotoMetadata::Problem() const { return m_contents ? m_contents->problem : std::string(); }

std::string PhotoMetadata::EmbedInto(std::vector<uchar>* encoded, const cv::Mat& written) const {
  if (Empty()) return "";
  std::string problem;
  TheModule().embed(m_contents->read, encoded, written.cols, written.rows, written.channels(), &problem);
  return problem;
}
