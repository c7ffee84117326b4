// Exiv2 does the reading and writing in its own module (metadata_module.cpp),
// opened the first time a photo shows metadata, so that a photo without any
// costs nothing for it.
#include "imageio/photo_metadata.h"

#include <algorithm>

#include "imageio/exif_thumbnail.h"
#include "imageio/metadata_presence.h"
#include "imageio/modules.h"
#include "imageio/other_formats.h"

namespace {

using ReadFn = int (*)(const std::vector<uchar>*, void**, std::string*);
using FreeFn = void (*)(void*);
using EmbedFn = void (*)(const void*, std::vector<uchar>*, int, int, int, const imageio::ExifThumbnail*,
                         std::string*);
using FromBlocksFn = int (*)(const imageio::MetadataBlocks*, void**, std::string*);
using ToBlocksFn = void (*)(const void*, int, int, int, const imageio::ExifThumbnail*, imageio::MetadataBlocks*,
                            std::string*);
using WarningFn = void (*)(const void*, std::string*);
using OrientationFn = void (*)(const void*, int*, int*);
using ThumbnailRoomFn = void (*)(const void*, std::size_t*);
using ProfileFn = void (*)(const void*, std::vector<uchar>*);

struct Module {
  ReadFn read = nullptr;
  FreeFn free = nullptr;
  EmbedFn embed = nullptr;
  FromBlocksFn fromBlocks = nullptr;
  ToBlocksFn toBlocks = nullptr;
  WarningFn warning = nullptr;
  OrientationFn orientation = nullptr;
  ThumbnailRoomFn thumbnailRoom = nullptr;
  ProfileFn profile = nullptr;
  std::string problem;  // why it could not be loaded
  bool loaded = false;
};

const Module& TheModule() {
  static const Module module = [] {
    Module m;
    void* read = nullptr;
    void* free = nullptr;
    void* embed = nullptr;
    void* fromBlocks = nullptr;
    void* toBlocks = nullptr;
    void* warning = nullptr;
    void* orientation = nullptr;
    void* thumbnailRoom = nullptr;
    void* profile = nullptr;
    m.loaded = imageio::OpenModule("orlena-metadata.so", "metadata",
                                   {{"orlena_metadata_read", &read},
                                    {"orlena_metadata_free", &free},
                                    {"orlena_metadata_embed", &embed},
                                    {"orlena_metadata_from_blocks", &fromBlocks},
                                    {"orlena_metadata_to_blocks", &toBlocks},
                                    {"orlena_metadata_warning", &warning},
                                    {"orlena_metadata_orientation", &orientation},
                                    {"orlena_metadata_thumbnail_room", &thumbnailRoom},
                                    {"orlena_metadata_icc_profile", &profile}},
                                   &m.problem);
    m.read = reinterpret_cast<ReadFn>(read);
    m.free = reinterpret_cast<FreeFn>(free);
    m.embed = reinterpret_cast<EmbedFn>(embed);
    m.fromBlocks = reinterpret_cast<FromBlocksFn>(fromBlocks);
    m.toBlocks = reinterpret_cast<ToBlocksFn>(toBlocks);
    m.warning = reinterpret_cast<WarningFn>(warning);
    m.orientation = reinterpret_cast<OrientationFn>(orientation);
    m.thumbnailRoom = reinterpret_cast<ThumbnailRoomFn>(thumbnailRoom);
    m.profile = reinterpret_cast<ProfileFn>(profile);
    return m;
  }();
  return module;
}

// Exiv2 reads a file's metadata in one go, and one block it cannot read
// (an EXIF cut short, say) would lose all the others with it. Read again
// without each block in turn: the first whose absence lets the rest be read
// is the culprit, and only it is left out. 1 or 0 as the module's read,
// with `*culprit` naming what was left out; 2 when no single block is to
// blame.
int ReadAllButOneBlock(const Module& module, const std::vector<uchar>& bytes, void** read, std::string* culprit) {
  for (const imageio::MetadataPart& part : imageio::MetadataParts(bytes)) {
    const std::vector<uchar> without = imageio::Without(bytes, part);
    std::string problem;
    const int status = module.read(&without, read, &problem);
    if (status != 2) {
      *culprit = part.what;
      return status;
    }
  }
  return 2;
}

// The unit and densities of a JPEG's JFIF header, which is always its first
// segment and of fixed layout: the five bytes after "JFIF\0" and the version.
constexpr std::size_t kJfifDensityAt = 13, kJfifDensitySize = 5;

bool HasJfifHeader(const std::vector<uchar>& b) {
  static const uchar kStart[] = {0xFF, 0xD8, 0xFF, 0xE0};
  return b.size() > kJfifDensityAt + kJfifDensitySize && std::equal(kStart, kStart + 4, b.begin()) &&
         std::equal(b.begin() + 6, b.begin() + 11, "JFIF");  // with its terminating zero
}

// A PNG's signature and its IHDR chunk, always first and of fixed length.
constexpr std::size_t kPngHeaderSize = 8 + 12 + 13;

bool HasPngHeader(const std::vector<uchar>& b) {
  static const uchar kStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  return b.size() > kPngHeaderSize && std::equal(kStart, kStart + 16, b.begin());
}

std::vector<uchar> JfifDensityOf(const std::vector<uchar>& b) {
  static const uchar kEncoders[kJfifDensitySize] = {0, 0, 1, 0, 1};  // no unit, 1:1
  if (!HasJfifHeader(b)) return {};
  std::vector<uchar> density(b.begin() + kJfifDensityAt, b.begin() + kJfifDensityAt + kJfifDensitySize);
  return std::equal(density.begin(), density.end(), kEncoders) ? std::vector<uchar>() : density;
}

// A new EXIF thumbnail of `written` where the source had one, in no more
// room than the old one took where it can; none where it had none.
imageio::ExifThumbnail ThumbnailFor(const void* read, const cv::Mat& written) {
  std::size_t room = 0;
  TheModule().thumbnailRoom(read, &room);
  return room == 0 ? imageio::ExifThumbnail() : imageio::MakeExifThumbnail(written, room);
}

}  // namespace

// What the module read, owned by it; or why nothing could be read.
struct PhotoMetadata::Contents {
  void* read = nullptr;
  std::string problem;
  std::string warning;
  int exifOrientation = 0, xmpOrientation = 0;
  std::vector<uchar> iccProfile;

  ~Contents() {
    // The object was made by the module, so it goes back to the module's own function. It can be
    // set only after a successful load, so TheModule() opens nothing here. The last copy sharing
    // these contents runs this.
    if (read) TheModule().free(read);
  }
};

PhotoMetadata PhotoMetadata::Read(const std::vector<uchar>& bytes) {
  PhotoMetadata metadata = ReadThroughModule(bytes);
  metadata.m_jfifDensity = JfifDensityOf(bytes);
  metadata.m_pngColour = imageio::PngColourChunks(bytes);
  return metadata;
}

PhotoMetadata PhotoMetadata::ReadThroughModule(const std::vector<uchar>& bytes) {
  PhotoMetadata metadata;
  if (!imageio::MayCarryMetadata(bytes)) return metadata;
  auto contents = std::make_shared<Contents>();
  // Exiv2 0.27 does not read HEIF; libheif hands its blocks over.
  imageio::MetadataBlocks blocks;
  const bool heif = imageio::LooksLikeHeif(bytes);
  if (heif) {
    const imageio::OtherFormatsResult read = imageio::ReadHeifMetadata(bytes, &blocks);
    if (read.status != imageio::OtherFormatsResult::Ok) {
      contents->problem = read.error;
      metadata.m_contents = std::move(contents);
      return metadata;
    }
    if (blocks.Empty()) return metadata;
  }
  const Module& module = TheModule();
  if (!module.loaded) {
    contents->problem = module.problem;
    metadata.m_contents = std::move(contents);
    return metadata;
  }
  int status = heif ? module.fromBlocks(&blocks, &contents->read, &contents->problem)
                    : module.read(&bytes, &contents->read, &contents->problem);
  std::string culprit;
  if (status == 2 && !heif) {
    status = ReadAllButOneBlock(module, bytes, &contents->read, &culprit);
    if (status != 2) {
      contents->warning = "its " + culprit + " cannot be read (" + contents->problem + ") and is left out";
      contents->problem.clear();
    }
  }
  if (status == 0 && culprit.empty()) return metadata;
  if (contents->read) {
    module.orientation(contents->read, &contents->exifOrientation, &contents->xmpOrientation);
    module.profile(contents->read, &contents->iccProfile);
    std::string more;
    module.warning(contents->read, &more);
    if (!more.empty()) contents->warning += (contents->warning.empty() ? "" : "; ") + more;
  }
  metadata.m_contents = std::move(contents);
  return metadata;
}

bool PhotoMetadata::Empty() const {
  return (!m_contents || !m_contents->read) && m_jfifDensity.empty() && m_pngColour.empty();
}

std::string PhotoMetadata::Problem() const { return m_contents ? m_contents->problem : std::string(); }

std::string PhotoMetadata::Warning() const { return m_contents ? m_contents->warning : std::string(); }

int PhotoMetadata::ExifOrientation() const { return m_contents ? m_contents->exifOrientation : 0; }

const std::vector<uchar>& PhotoMetadata::IccProfile() const {
  static const std::vector<uchar> kNone;
  return m_contents ? m_contents->iccProfile : kNone;
}

int PhotoMetadata::XmpOrientation() const { return m_contents ? m_contents->xmpOrientation : 0; }

std::string PhotoMetadata::EmbedInto(std::vector<uchar>* encoded, const cv::Mat& written) const {
  // The density says how large the photo prints; it stays true when the
  // pixels are edited, and the encoder's JFIF header has its place.
  if (!m_jfifDensity.empty() && HasJfifHeader(*encoded))
    std::copy(m_jfifDensity.begin(), m_jfifDensity.end(), encoded->begin() + kJfifDensityAt);
  // Right after the header, before the pixels, where the encoder writes none.
  if (!m_pngColour.empty() && HasPngHeader(*encoded))
    encoded->insert(encoded->begin() + kPngHeaderSize, m_pngColour.begin(), m_pngColour.end());
  if (!m_contents || !m_contents->read) return "";
  std::string problem;
  const imageio::ExifThumbnail thumbnail = ThumbnailFor(m_contents->read, written);
  TheModule().embed(m_contents->read, encoded, written.cols, written.rows, written.channels(), &thumbnail, &problem);
  return problem;
}

bool PhotoMetadata::ReadsWrittenPixels() const {
  if (!m_contents || !m_contents->read) return false;
  std::size_t room = 0;
  TheModule().thumbnailRoom(m_contents->read, &room);
  return room != 0;
}

std::string PhotoMetadata::BlocksFor(const cv::Mat& written, imageio::MetadataBlocks* blocks) const {
  *blocks = imageio::MetadataBlocks();
  if (!m_contents || !m_contents->read) return "";
  std::string problem;
  const imageio::ExifThumbnail thumbnail = ThumbnailFor(m_contents->read, written);
  TheModule().toBlocks(m_contents->read, written.cols, written.rows, written.channels(), &thumbnail, blocks, &problem);
  return problem;
}
