/*
 * Serves a TIFF held in memory to libtiff through callbacks that share one read position, and
 * turns its CMYK samples into BGR. The tags are checked first, so that anything but contiguous
 * 8-bit CMYK strips with a CMYK profile is declined before pixels are allocated. The rows are then
 * read in order and handed to CmykToSrgb, the only step that writes the caller's image.
 */
#include "imageio/cmyk_tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "imageio/colour_profile.h"

namespace imageio {
namespace {

// The file's bytes as libtiff reads a file.
struct MemoryFile {
  const std::vector<uchar>* bytes;
  toff_t at = 0;
};

// Gives what is left when less than `size` remains, and 0 at or past the end, which Seek may reach
// since it checks no bounds.
tsize_t Read(thandle_t handle, tdata_t data, tsize_t size) {
  auto* file = static_cast<MemoryFile*>(handle);
  const toff_t left = file->at < file->bytes->size() ? file->bytes->size() - file->at : 0;
  const toff_t n = std::min<toff_t>(left, static_cast<toff_t>(size));
  if (n > 0) std::memcpy(data, file->bytes->data() + file->at, n);
  file->at += n;
  return static_cast<tsize_t>(n);
}
tsize_t Write(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t Seek(thandle_t handle, toff_t offset, int whence) {
  auto* file = static_cast<MemoryFile*>(handle);
  const toff_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->bytes->size() : 0;
  // toff_t is unsigned, so a negative offset arrives wrapped and the addition wraps it back to an
  // earlier position.
  file->at = base + offset;
  return file->at;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes->size(); }

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

bool LooksLikeTiff(const std::vector<uchar>& b) {
  return b.size() > 8 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                          (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42));
}

// OpenCV's own default limit, so that nothing larger is decoded here than there.
constexpr double kMostPixels = double(1 << 30);

}  // namespace

bool DecodeCmykTiffThroughProfile(const std::vector<uchar>& bytes, cv::Mat* image) {
  if (!LooksLikeTiff(bytes)) return false;
  // Declared before `tiff` so that it outlives the handle, whose callbacks use its address until
  // TIFFClose.
  MemoryFile file{&bytes};
  // "m": no memory mapping of a file that is not one.
  std::unique_ptr<TIFF, TiffCloser> tiff(
      TIFFClientOpen("photo", "rm", &file, Read, Write, Seek, Close, Size, nullptr, nullptr));
  if (!tiff) return false;
  TIFF* t = tiff.get();
  uint16_t photometric = 0, samples = 0, bits = 0, planar = PLANARCONFIG_CONTIG, inks = INKSET_CMYK;
  uint32_t width = 0, height = 0, profileSize = 0;
  void* profileData = nullptr;
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) || photometric != PHOTOMETRIC_SEPARATED) return false;
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_INKSET, &inks);
  if (samples != 4 || bits != 8 || planar != PLANARCONFIG_CONTIG || inks != INKSET_CMYK || TIFFIsTiled(t)) return false;
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height)) return false;
  // The last test keeps a row's four bytes per pixel within an int.
  if (width == 0 || height == 0 || double(width) * height > kMostPixels || width > 0x7FFFFFFF / 4) return false;
  if (!TIFFGetField(t, TIFFTAG_ICCPROFILE, &profileSize, &profileData) || !profileData) return false;
  const std::vector<uchar> profile(static_cast<uchar*>(profileData), static_cast<uchar*>(profileData) + profileSize);
  // TIFFReadScanline writes a whole scanline into each row below, so its size must be exactly four
  // bytes per pixel.
  if (SpaceOf(profile) != ProfileSpace::Cmyk || TIFFScanlineSize(t) != tmsize_t(width) * 4) return false;
  cv::Mat cmyk(static_cast<int>(height), static_cast<int>(width), CV_8UC4);
  for (uint32_t y = 0; y < height; ++y) {
    if (TIFFReadScanline(t, cmyk.ptr(static_cast<int>(y)), y) < 0) return false;
  }
  // Not inverted: in a TIFF's CMYK ink set, 0 means no ink.
  return CmykToSrgb(cmyk, false, profile, image);
}

}  // namespace imageio
