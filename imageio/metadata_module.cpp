// The module that photo_metadata.cpp opens: the only code of ours linked
// with Exiv2, whose libraries would add milliseconds to every start of
// orlena-fx though most photos it is given carry no metadata. Nothing is
// thrown across the boundary.
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "imageio/exif_thumbnail.h"
#include "imageio/heif_format.h"
#include "imageio/metadata_presence.h"

namespace {

using uchar = unsigned char;

struct Contents {
  Exiv2::ExifData exif;
  Exiv2::IptcData iptc;
  Exiv2::XmpData xmp;
  // The EXIF block as the source stored it (a JPEG's, a HEIF's), with its
  // byte order. What is written is this block updated where it stands
  // whenever the changes fit in it, so that maker notes, whose offsets may
  // point anywhere in it, come back byte for byte.
  std::vector<uchar> storedExif;
  Exiv2::ByteOrder byteOrder = Exiv2::invalidByteOrder;
  // The XMP packet as it was, when Exiv2 cannot parse it: written back
  // untouched rather than lost.
  std::string xmpPacket;
  // A JPEG's Photoshop image resources (APP13) but for the thumbnails, the
  // IPTC among them; into a JPEG they go as they are, into other formats the
  // IPTC goes from `iptc`.
  std::vector<uchar> photoshop;
  std::vector<uchar> iccProfile;
  std::string comment;
  // What is kept only in part, and why.
  std::string warning;

  bool Empty() const {
    return exif.empty() && iptc.empty() && xmp.empty() && xmpPacket.empty() && photoshop.empty() &&
           iccProfile.empty() && comment.empty();
  }
};

// The size and colour channels of the image the metadata goes with.
struct Written {
  std::uint32_t cols, rows;
  int channels;
};

// Where Exiv2's error messages go while a caller listens (ErrorsOf); they
// are dropped otherwise.
thread_local std::string* t_errors = nullptr;

void CollectError(int, const char* message) {
  if (!t_errors) return;
  std::string line(message ? message : "");
  while (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && t_errors->empty()) *t_errors = line;
}

// The first error Exiv2 reports during `work`.
template <class Work>
std::string ErrorsOf(Work work) {
  std::string errors;
  t_errors = &errors;
  work();
  t_errors = nullptr;
  return errors;
}

void PrepareExiv2() {
  static const bool ready = [] {
    // Its messages would go to standard error amid our own: they come to
    // us, and what matters is said in our words.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::error);
    Exiv2::LogMsg::setHandler(CollectError);
    // Not thread-safe when left to the first XMP use.
    Exiv2::XmpParser::initialize();
    return true;
  }();
  (void)ready;
}

const Exiv2::byte* BytesOf(const std::vector<uchar>& bytes) {
  return reinterpret_cast<const Exiv2::byte*>(bytes.data());
}

// Exiv2 throws its own exceptions, ours and the standard library's.
template <class Work>
std::string Guarded(Work work) {
  try {
    work();
    return "";
  } catch (const Exiv2::AnyError& e) {
    const std::string what = e.what();
    return what.empty() ? "error " + std::to_string(e.code()) + " in the metadata library" : what;
  } catch (const std::bad_alloc&) {
    return "not enough memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unknown error in the metadata library";
  }
}

// A number tag that the source has is set to `value`, staying a SHORT
// where it was one and the value fits.
void SetIfPresent(Exiv2::ExifData& exif, const char* key, std::uint32_t value) {
  auto it = exif.findKey(Exiv2::ExifKey(key));
  if (it == exif.end()) return;
  if (it->typeId() == Exiv2::unsignedShort && value <= 0xFFFF) {
    *it = static_cast<std::uint16_t>(value);
  } else {
    *it = value;
  }
}

void SetIfPresent(Exiv2::XmpData& xmp, const char* key, std::uint32_t value) {
  auto it = xmp.findKey(Exiv2::XmpKey(key));
  if (it != xmp.end()) it->setValue(std::to_string(value));
}

bool HasJpegThumbnail(const Exiv2::ExifData& exif) {
  const auto compression = exif.findKey(Exiv2::ExifKey("Exif.Thumbnail.Compression"));
  return compression != exif.end() && compression->count() > 0 && compression->toLong() == 6 &&
         Exiv2::ExifThumbC(exif).copy().size_ > 0;
}

// The decoder turned the pixels upright and the image may have been turned,
// cropped, scaled or replaced since: the orientation says "as stored", the
// sizes are the written picture's, and the thumbnail is `thumbnail`, made
// from it. Without one, the original's goes rather than show the photo as
// it was before the edit (or before a face was swapped). A new one takes
// the old one's place, in the same form, so that the block can be updated
// where it stands.
Exiv2::ExifData AdjustedExif(Exiv2::ExifData exif, const Written& written, const imageio::ExifThumbnail* thumbnail) {
  SetIfPresent(exif, "Exif.Image.Orientation", 1);
  SetIfPresent(exif, "Exif.Image.ImageWidth", written.cols);
  SetIfPresent(exif, "Exif.Image.ImageLength", written.rows);
  SetIfPresent(exif, "Exif.Photo.PixelXDimension", written.cols);
  SetIfPresent(exif, "Exif.Photo.PixelYDimension", written.rows);
  SetIfPresent(exif, "Exif.Iop.RelatedImageWidth", written.cols);
  SetIfPresent(exif, "Exif.Iop.RelatedImageLength", written.rows);
  if (!thumbnail || thumbnail->jpeg.empty() || !HasJpegThumbnail(exif)) {
    Exiv2::ExifThumb(exif).erase();
    return exif;
  }
  Exiv2::ExifThumb(exif).setJpegThumbnail(thumbnail->jpeg.data(), static_cast<long>(thumbnail->jpeg.size()));
  SetIfPresent(exif, "Exif.Thumbnail.Orientation", 1);
  SetIfPresent(exif, "Exif.Thumbnail.ImageWidth", static_cast<std::uint32_t>(thumbnail->cols));
  SetIfPresent(exif, "Exif.Thumbnail.ImageLength", static_cast<std::uint32_t>(thumbnail->rows));
  return exif;
}

// The TIFF-structured block of `exif`: the source's stored block updated
// where it stands when the changes fit, a new one otherwise.
Exiv2::Blob EncodedExif(const Contents& c, const Exiv2::ExifData& exif) {
  Exiv2::Blob blob;
  if (!c.storedExif.empty()) {
    std::vector<uchar> updated = c.storedExif;
    if (Exiv2::ExifParser::encode(blob, BytesOf(updated), static_cast<std::uint32_t>(updated.size()), c.byteOrder,
                                  exif) == Exiv2::wmNonIntrusive)
      return Exiv2::Blob(updated.begin(), updated.end());
    if (!blob.empty()) return blob;
  }
  const Exiv2::ByteOrder order = c.byteOrder == Exiv2::invalidByteOrder ? Exiv2::littleEndian : c.byteOrder;
  Exiv2::ExifParser::encode(blob, nullptr, 0, order, exif);
  return blob;
}

Exiv2::XmpData AdjustedXmp(Exiv2::XmpData xmp, const Written& written) {
  SetIfPresent(xmp, "Xmp.tiff.Orientation", 1);
  SetIfPresent(xmp, "Xmp.tiff.ImageWidth", written.cols);
  SetIfPresent(xmp, "Xmp.tiff.ImageLength", written.rows);
  SetIfPresent(xmp, "Xmp.exif.PixelXDimension", written.cols);
  SetIfPresent(xmp, "Xmp.exif.PixelYDimension", written.rows);
  const std::string thumbnails = "Xmp.xmp.Thumbnails";
  for (auto it = xmp.begin(); it != xmp.end();) {
    if (it->key().compare(0, thumbnails.size(), thumbnails) == 0) {
      it = xmp.erase(it);
    } else {
      ++it;
    }
  }
  return xmp;
}

// A profile describes one colour space (its header says which, in bytes 16
// to 19); an RGB profile in a grey image, or a CMYK one in an RGB image
// that the decoder converted, makes a file that readers reject or show
// wrongly. One whose header misstates its size is not passed on either.
bool ProfileFits(const std::vector<uchar>& profile, int channels) {
  if (profile.size() < 128) return false;
  const std::uint32_t declared = (std::uint32_t{profile[0]} << 24) | (std::uint32_t{profile[1]} << 16) |
                                 (std::uint32_t{profile[2]} << 8) | profile[3];
  if (declared != profile.size()) return false;
  const std::string space(profile.begin() + 16, profile.begin() + 20);
  if (channels == 1 || channels == 2) return space == "GRAY";  // grey, with or without alpha
  return (channels == 3 || channels == 4) && space == "RGB ";
}

std::uint32_t Crc32(const uchar* data, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void AppendBigEndian32(std::vector<uchar>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uchar>(value >> shift));
}

// A PNG chunk: length, type, data and the checksum of type and data.
std::vector<uchar> PngChunk(const char* type, const std::vector<uchar>& data) {
  std::vector<uchar> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  std::vector<uchar> chunk;
  AppendBigEndian32(chunk, static_cast<std::uint32_t>(data.size()));
  chunk.insert(chunk.end(), body.begin(), body.end());
  AppendBigEndian32(chunk, Crc32(body.data(), body.size()));
  return chunk;
}

// The signature and IHDR, always first and always 8 + 25 bytes.
constexpr std::size_t kPngHeaderSize = 33;

// `png` with `chunk` right after its header.
std::vector<uchar> WithChunkAfterHeader(const std::vector<uchar>& png, const std::vector<uchar>& chunk) {
  std::vector<uchar> result = png;
  result.insert(result.begin() + kPngHeaderSize, chunk.begin(), chunk.end());
  return result;
}

// Exiv2 0.27 writes a PNG's EXIF only as the textual "Raw profile type exif"
// of older tools, which current readers (browsers, libpng's users, viewers)
// do not look at; the standard eXIf chunk, before the pixels, holds the same
// block for them. The textual one stays for the readers that know only it.
std::vector<uchar> WithExifChunk(const std::vector<uchar>& png, const Exiv2::Blob& tiff) {
  if (tiff.empty() || png.size() <= kPngHeaderSize) return png;
  return WithChunkAfterHeader(png, PngChunk("eXIf", std::vector<uchar>(tiff.begin(), tiff.end())));
}

// Exiv2 0.27 names a PNG's profile chunk after the one it read, and an
// image fresh from the encoder has none: the unnamed chunk it would write
// is invalid, and libpng drops the profile. A placeholder chunk with the
// usual name, read first, lends the name; Exiv2 replaces it as it writes.
std::vector<uchar> WithNamedProfileChunk(const std::vector<uchar>& png) {
  static const char kName[] = "ICC profile\0";  // the name, its terminator and 0: deflate
  const std::vector<uchar> data(kName, kName + sizeof kName);
  return WithChunkAfterHeader(png, PngChunk("iCCP", data));
}

bool Writable(int type, Exiv2::MetadataId kind) {
  const Exiv2::AccessMode mode = Exiv2::ImageFactory::checkMode(type, kind);
  return mode == Exiv2::amWrite || mode == Exiv2::amReadWrite;
}

// Exiv2 has no access mode for colour profiles; these are the formats whose
// writers put one in.
// (Its WebP writer leaves the profile out.)
bool HoldsColourProfile(int type) {
  return type == Exiv2::ImageType::jpeg || type == Exiv2::ImageType::png || type == Exiv2::ImageType::tiff;
}

bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// A packet Exiv2 cannot parse leaves its XMP empty: the packet itself is
// kept, to be written back as it was.
void KeepUnparsedXmp(const std::string& packet, Contents& c) {
  if (!c.xmp.empty() || Blank(packet)) return;
  Exiv2::XmpData probe;
  int status = 0;
  const std::string why = ErrorsOf([&] { status = Exiv2::XmpParser::decode(probe, packet); });
  if (status == 0 && !probe.empty()) {
    c.xmp = probe;
    return;
  }
  if (status == 0) return;  // a packet with nothing in it
  c.xmpPacket = packet;
  if (!c.warning.empty()) c.warning += "; ";
  c.warning += "its XMP cannot be read (" + (why.empty() ? "XMP parser status " + std::to_string(status) : why) +
               ") and is kept as it was, its orientation and sizes unadjusted";
}

// The Photoshop image resources of a JPEG's APP13 segments, joined as Exiv2
// joins them, without the thumbnails of the original.
std::vector<uchar> PhotoshopResources(const std::vector<uchar>& bytes) {
  std::vector<uchar> resources;
  for (const imageio::MetadataPart& part : imageio::MetadataParts(bytes)) {
    if (part.resourcesSize == 0) continue;
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(part.resourcesOffset);
    resources.insert(resources.end(), from, from + static_cast<std::ptrdiff_t>(part.resourcesSize));
  }
  if (resources.empty() || !Exiv2::Photoshop::valid(resources.data(), static_cast<long>(resources.size()))) return {};
  for (const std::uint16_t thumbnail : {std::uint16_t{0x0409}, std::uint16_t{0x040C}}) {
    const Exiv2::byte* record = nullptr;
    std::uint32_t header = 0, size = 0;
    while (Exiv2::Photoshop::locateIrb(resources.data(), static_cast<long>(resources.size()), thumbnail, &record,
                                       &header, &size) == 0) {
      const auto at = resources.begin() + (record - resources.data());
      const std::size_t whole = std::size_t{header} + size + (size & 1);
      if (whole > static_cast<std::size_t>(resources.end() - at)) return {};
      resources.erase(at, at + static_cast<std::ptrdiff_t>(whole));
    }
  }
  return resources;
}

// Where a segment goes in the encoder's JPEG: after its JFIF header.
std::size_t AfterJfifHeader(const std::vector<uchar>& jpeg) {
  std::size_t at = 2;
  if (jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) at += 2 + ((std::size_t{jpeg[4]} << 8) | jpeg[5]);
  return at;
}

// The EXIF block a JPEG stores in its first EXIF APP1 segment; empty when
// it has none.
std::vector<uchar> StoredJpegExif(const std::vector<uchar>& bytes) {
  constexpr std::size_t kHeader = 4 + 6;  // marker, length, "Exif\0\0"
  for (const imageio::MetadataPart& part : imageio::MetadataParts(bytes)) {
    if (part.what != "EXIF" || part.size <= kHeader) continue;
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(part.offset);
    return std::vector<uchar>(from + kHeader, from + static_cast<std::ptrdiff_t>(part.size));
  }
  return {};
}

// Keeps the EXIF block as stored, to be updated where it stands; but not
// one that Exiv2 reads only in part (cut short, offsets beyond its end),
// which would stay broken: what can be read of it is laid out anew, and the
// warning says so.
void KeepStoredExif(std::vector<uchar> stored, Contents& c) {
  if (stored.empty()) return;
  Exiv2::ExifData probe;
  const std::string damage = ErrorsOf(
      [&] { Exiv2::ExifParser::decode(probe, BytesOf(stored), static_cast<std::uint32_t>(stored.size())); });
  if (damage.empty()) {
    c.storedExif = std::move(stored);
    return;
  }
  if (!c.warning.empty()) c.warning += "; ";
  c.warning += "its EXIF is damaged (" + damage + ") and only what can be read of it is kept";
}

// The encoder's JPEG with the source's stored EXIF block in an APP1 segment
// after its JFIF header: Exiv2 writes the EXIF by updating the block it
// finds there in place where it can, and lays it out anew only otherwise.
std::vector<uchar> WithStoredExif(const std::vector<uchar>& jpeg, const std::vector<uchar>& tiff) {
  const std::size_t at = AfterJfifHeader(jpeg);
  const std::size_t length = 2 + 6 + tiff.size();
  if (at > jpeg.size() || length > 0xFFFF) return jpeg;
  std::vector<uchar> result(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  result.insert(result.end(), {0xFF, 0xE1, static_cast<uchar>(length >> 8), static_cast<uchar>(length & 0xFF)});
  result.insert(result.end(), {'E', 'x', 'i', 'f', 0, 0});
  result.insert(result.end(), tiff.begin(), tiff.end());
  result.insert(result.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
  return result;
}

// Where APP13 goes in a JPEG that Exiv2 wrote: after the JFIF header and
// the metadata segments that follow it, where Exiv2 itself would put it.
std::size_t AfterLeadingMetadata(const std::vector<uchar>& jpeg) {
  std::size_t at = AfterJfifHeader(jpeg);
  for (const imageio::MetadataPart& part : imageio::MetadataParts(jpeg))
    if (part.offset == at) at += part.size;
  return at;
}

// The JPEG Exiv2 wrote with `resources` in APP13 segments, the IPTC among
// them as the source stored it: Exiv2 would encode the IPTC anew from its
// values, which changes a time without its zone ("132723" comes back
// "132723+0000") and loses the IPTC of a second APP13 segment. Split as
// Exiv2 splits them, never at a resource's boundary, which would end the
// reading early.
std::vector<uchar> WithPhotoshopResources(const std::vector<uchar>& jpeg, const std::vector<uchar>& resources) {
  const std::size_t at = AfterLeadingMetadata(jpeg);
  if (at > jpeg.size()) return jpeg;
  std::vector<uchar> segments;
  const std::size_t most = 0xFFFF - 16;
  for (std::size_t done = 0; done < resources.size();) {
    std::size_t size = std::min(most, resources.size() - done);
    if (done + size < resources.size() && Exiv2::Photoshop::valid(resources.data(), static_cast<long>(done + size)))
      size -= 8;
    const std::size_t length = size + 16;
    segments.insert(segments.end(), {0xFF, 0xED, static_cast<uchar>(length >> 8), static_cast<uchar>(length & 0xFF)});
    segments.insert(segments.end(), Exiv2::Photoshop::ps3Id_, Exiv2::Photoshop::ps3Id_ + 14);
    segments.insert(segments.end(), resources.begin() + static_cast<std::ptrdiff_t>(done),
                    resources.begin() + static_cast<std::ptrdiff_t>(done + size));
    done += size;
  }
  std::vector<uchar> result(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  result.insert(result.end(), segments.begin(), segments.end());
  result.insert(result.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
  return result;
}

}  // namespace

// 0 nothing to keep, 1 `*contents` holds what there is (freed with
// orlena_metadata_free), 2 it could not be read (`*problem` says why).
extern "C" __attribute__((visibility("default"))) int orlena_metadata_read(const std::vector<uchar>* bytes,
                                                                         void** contents, std::string* problem) {
  std::unique_ptr<Contents> read;
  *problem = Guarded([&] {
    read = std::make_unique<Contents>();
    PrepareExiv2();
    const long size = static_cast<long>(bytes->size());
    // A format Exiv2 does not know carries nothing it could keep.
    if (Exiv2::ImageFactory::getType(BytesOf(*bytes), size) == Exiv2::ImageType::none) return;
    auto image = Exiv2::ImageFactory::open(BytesOf(*bytes), size);
    image->readMetadata();
    read->exif = image->exifData();
    read->byteOrder = image->byteOrder();
    if (image->imageType() == Exiv2::ImageType::jpeg && !read->exif.empty())
      KeepStoredExif(StoredJpegExif(*bytes), *read);
    read->iptc = image->iptcData();
    read->xmp = image->xmpData();
    KeepUnparsedXmp(image->xmpPacket(), *read);
    if (image->imageType() == Exiv2::ImageType::jpeg) read->photoshop = PhotoshopResources(*bytes);
    if (image->iccProfileDefined()) {
      const Exiv2::DataBuf* profile = image->iccProfile();
      read->iccProfile.assign(profile->pData_, profile->pData_ + profile->size_);
    }
    read->comment = image->comment();
  });
  if (!problem->empty()) return 2;
  if (read->Empty()) return 0;
  *contents = read.release();
  return 1;
}

extern "C" __attribute__((visibility("default"))) void orlena_metadata_free(void* contents) {
  delete static_cast<Contents*>(contents);
}

// Puts `contents` into `*encoded`, an image of cols x rows with `channels`
// channels whose EXIF thumbnail is `thumbnail` (none when null or empty);
// `*problem` says why when it could not, and `*encoded` is then as it was.
extern "C" __attribute__((visibility("default"))) void orlena_metadata_embed(const void* contents,
                                                                           std::vector<uchar>* encoded, int cols,
                                                                           int rows, int channels,
                                                                           const imageio::ExifThumbnail* thumbnail,
                                                                           std::string* problem) {
  const Contents& c = *static_cast<const Contents*>(contents);
  const Written written{static_cast<std::uint32_t>(cols), static_cast<std::uint32_t>(rows), channels};
  std::vector<uchar> result;
  *problem = Guarded([&] {
    PrepareExiv2();
    const int type = Exiv2::ImageFactory::getType(BytesOf(*encoded), static_cast<long>(encoded->size()));
    if (type == Exiv2::ImageType::none) return;  // a format that holds none
    const bool profile = HoldsColourProfile(type) && ProfileFits(c.iccProfile, written.channels);
    const bool png = type == Exiv2::ImageType::png && encoded->size() > kPngHeaderSize;
    std::vector<uchar> start = profile && png ? WithNamedProfileChunk(*encoded) : *encoded;
    const bool photoshop = !c.photoshop.empty() && type == Exiv2::ImageType::jpeg;
    const bool exifWritten = !c.exif.empty() && Writable(type, Exiv2::mdExif);
    if (exifWritten && type == Exiv2::ImageType::jpeg && !c.storedExif.empty())
      start = WithStoredExif(start, c.storedExif);
    auto image = Exiv2::ImageFactory::open(BytesOf(start), static_cast<long>(start.size()));
    image->readMetadata();
    bool any = false;
    Exiv2::ExifData exif;
    if (exifWritten) {
      exif = AdjustedExif(c.exif, written, thumbnail);
      // exiftool looks for a thumbnail in the textual profile at the wrong
      // place; the eXIf chunk holds it for every reader.
      image->setExifData(png ? AdjustedExif(c.exif, written, nullptr) : exif);
      any = true;
    }
    if (!c.iptc.empty() && !photoshop && Writable(type, Exiv2::mdIptc)) {
      image->setIptcData(c.iptc);
      any = true;
    }
    if (!c.xmp.empty() && Writable(type, Exiv2::mdXmp)) {
      image->setXmpData(AdjustedXmp(c.xmp, written));
      any = true;
    } else if (!c.xmpPacket.empty() && Writable(type, Exiv2::mdXmp)) {
      // Not setXmpPacket, which parses the packet and refuses it.
      image->xmpPacket() = c.xmpPacket;
      image->writeXmpFromPacket(true);
      any = true;
    }
    if (!c.comment.empty() && Writable(type, Exiv2::mdComment)) {
      image->setComment(c.comment);
      any = true;
    }
    if (profile) {
      Exiv2::DataBuf icc(c.iccProfile.data(), static_cast<long>(c.iccProfile.size()));
      image->setIccProfile(icc);
      any = true;
    }
    if (!any && !photoshop) return;
    if (any) {
      image->writeMetadata();
      Exiv2::BasicIo& io = image->io();
      if (io.open() != 0) throw std::runtime_error("the written image cannot be read back");
      result.resize(io.size());
      const long got = io.read(result.data(), static_cast<long>(result.size()));
      io.close();
      if (got != static_cast<long>(result.size())) throw std::runtime_error("the written image cannot be read back");
    } else {
      result = start;
    }
    if (png && !exif.empty()) result = WithExifChunk(result, EncodedExif(c, exif));
    if (photoshop) result = WithPhotoshopResources(result, c.photoshop);
  });
  if (problem->empty() && !result.empty()) encoded->swap(result);
}

// As orlena_metadata_read, from the blocks of a HEIF file.
extern "C" __attribute__((visibility("default"))) int orlena_metadata_from_blocks(
    const imageio::MetadataBlocks* blocks, void** contents, std::string* problem) {
  std::unique_ptr<Contents> read;
  *problem = Guarded([&] {
    read = std::make_unique<Contents>();
    PrepareExiv2();
    if (!blocks->exif.empty()) {
      read->byteOrder =
          Exiv2::ExifParser::decode(read->exif, BytesOf(blocks->exif), static_cast<uint32_t>(blocks->exif.size()));
      KeepStoredExif(blocks->exif, *read);
    }
    KeepUnparsedXmp(std::string(blocks->xmp.begin(), blocks->xmp.end()), *read);
    read->iccProfile = blocks->iccProfile;
  });
  if (!problem->empty()) return 2;
  if (read->Empty()) return 0;
  *contents = read.release();
  return 1;
}

// What orlena_metadata_embed would put in, as the blocks a HEIF encoder
// takes: EXIF and XMP adjusted alike, the profile only where it fits.
extern "C" __attribute__((visibility("default"))) void orlena_metadata_to_blocks(const void* contents, int cols,
                                                                               int rows, int channels,
                                                                               const imageio::ExifThumbnail* thumbnail,
                                                                               imageio::MetadataBlocks* blocks,
                                                                               std::string* problem) {
  const Contents& c = *static_cast<const Contents*>(contents);
  const Written written{static_cast<std::uint32_t>(cols), static_cast<std::uint32_t>(rows), channels};
  imageio::MetadataBlocks made;
  *problem = Guarded([&] {
    PrepareExiv2();
    if (!c.exif.empty()) {
      const Exiv2::Blob tiff = EncodedExif(c, AdjustedExif(c.exif, written, thumbnail));
      made.exif.assign(tiff.begin(), tiff.end());
    }
    if (!c.xmp.empty()) {
      std::string packet;
      if (Exiv2::XmpParser::encode(packet, AdjustedXmp(c.xmp, written)) != 0)
        throw std::runtime_error("the XMP packet cannot be written");
      made.xmp.assign(packet.begin(), packet.end());
    } else {
      made.xmp.assign(c.xmpPacket.begin(), c.xmpPacket.end());
    }
    if (ProfileFits(c.iccProfile, written.channels)) made.iccProfile = c.iccProfile;
  });
  if (problem->empty()) *blocks = std::move(made);
}

// The orientation (1 to 8) that `contents` give the stored pixels: EXIF's
// in `*exif`, XMP's tiff:Orientation in `*xmp`; 0 where there is none, or
// none that means anything.
extern "C" __attribute__((visibility("default"))) void orlena_metadata_orientation(const void* contents, int* exif,
                                                                                 int* xmp) {
  const Contents& c = *static_cast<const Contents*>(contents);
  const auto valid = [](long value) { return value >= 1 && value <= 8 ? static_cast<int>(value) : 0; };
  *exif = *xmp = 0;
  Guarded([&] {
    const auto e = c.exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (e != c.exif.end() && e->count() > 0) *exif = valid(e->toLong());
    const auto x = c.xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
    if (x != c.xmp.end() && x->count() > 0) *xmp = valid(x->toLong());
  });
}

// What of `contents` is kept only in part, and why; empty when all of it
// could be read.
extern "C" __attribute__((visibility("default"))) void orlena_metadata_warning(const void* contents,
                                                                             std::string* warning) {
  *warning = static_cast<const Contents*>(contents)->warning;
}

// The size in bytes of the source's EXIF thumbnail, room that a new one may
// take; 0 when it has none that is a JPEG, and none is to be made.
extern "C" __attribute__((visibility("default"))) void orlena_metadata_thumbnail_room(const void* contents,
                                                                                    std::size_t* bytes) {
  const Contents& c = *static_cast<const Contents*>(contents);
  *bytes = 0;
  Guarded([&] {
    if (HasJpegThumbnail(c.exif)) *bytes = static_cast<std::size_t>(Exiv2::ExifThumbC(c.exif).copy().size_);
  });
}

// The source's colour profile as stored; empty when it has none.
extern "C" __attribute__((visibility("default"))) void orlena_metadata_icc_profile(const void* contents,
                                                                                 std::vector<uchar>* profile) {
  *profile = static_cast<const Contents*>(contents)->iccProfile;
}
