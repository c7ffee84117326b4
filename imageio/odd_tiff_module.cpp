// TIFFs of the sample depths OpenCV's codec refuses (2, 4, 12 bits ...) or
// misreads (floating point, whose colour it gives as garbage; separate
// planes; premultiplied alpha), read with libtiff and widened here; LogLuv
// colour, which OpenCV reads right as samples only, made colour from those.
#include <tiffio.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "imageio/module_decoders.h"

namespace imageio {
namespace {

struct Memory {
  const std::vector<uchar>* bytes;
  toff_t at = 0;
};

tsize_t Read(thandle_t h, tdata_t out, tsize_t size) {
  auto* m = static_cast<Memory*>(h);
  const toff_t left = m->at < m->bytes->size() ? m->bytes->size() - m->at : 0;
  const toff_t n = std::min<toff_t>(left, static_cast<toff_t>(size));
  std::memcpy(out, m->bytes->data() + m->at, n);
  m->at += n;
  return static_cast<tsize_t>(n);
}
tsize_t Write(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t Seek(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<Memory*>(h);
  const toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : m->bytes->size();
  m->at = base + offset;
  return m->at;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<Memory*>(h)->bytes->size(); }
int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
void Unmap(thandle_t, tdata_t, toff_t) {}

// libtiff's complaints about the file are no news to the user, who gets our
// message when it cannot be read.
void Quiet(const char*, const char*, va_list) {}

struct Tiff {
  explicit Tiff(const std::vector<uchar>& bytes) : memory{&bytes} {
    TIFFSetErrorHandler(Quiet);
    TIFFSetWarningHandler(Quiet);
    tif = TIFFClientOpen("photo", "rm", &memory, Read, Write, Seek, Close, Size, Map, Unmap);
  }
  ~Tiff() {
    if (tif) TIFFClose(tif);
  }
  Memory memory;
  TIFF* tif = nullptr;
};

struct Layout {
  uint32_t width = 0, height = 0;
  uint16_t bits = 0, samples = 1, format = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_MINISBLACK;
  uint16_t planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
  bool premultiplied = false;  // the last sample is associated alpha
};

Layout LayoutOf(TIFF* tif) {
  Layout l;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &l.orientation);
  uint16_t extras = 0;
  uint16_t* kinds = nullptr;
  if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extras, &kinds) && extras == 1 && kinds)
    l.premultiplied = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
  // A grey picture often says nothing of its photometric interpretation.
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric))
    l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  return l;
}

// Floating-point colour that OpenCV's codec reads right only as samples.
bool LogLuv(const Layout& l) {
  return l.photometric == PHOTOMETRIC_LOGLUV || l.photometric == PHOTOMETRIC_LOGL;
}

// Layouts of 8- and 16-bit samples that OpenCV's codec misreads: separate
// planes, read as if they were one (16-bit RGB comes out shifted, RGBA as
// noise), and colour multiplied by its alpha, given as it is stored (too
// dark).
bool LayoutOpenCvMisreads(const Layout& l) {
  const bool greyOrRgb = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE ||
                        l.photometric == PHOTOMETRIC_RGB;
  if (!greyOrRgb || l.format != SAMPLEFORMAT_UINT || (l.bits != 8 && l.bits != 16)) return false;
  if (l.planar == PLANARCONFIG_SEPARATE) return l.samples >= 1 && l.samples <= 4;
  return l.premultiplied && (l.samples == 2 || l.samples == 4);
}

bool Odd(const Layout& l) {
  if (LogLuv(l) || LayoutOpenCvMisreads(l)) return true;
  // 16-bit CMYK, which OpenCV's codec fails on: refused, named for what it is.
  if (l.photometric == PHOTOMETRIC_SEPARATED && l.bits == 16) return true;
  if (l.format == SAMPLEFORMAT_IEEEFP) return l.bits == 32;
  if (l.format != SAMPLEFORMAT_UINT && l.format != SAMPLEFORMAT_INT) return false;
  return l.bits >= 2 && l.bits <= 32 && l.bits != 8 && l.bits != 16;
}

std::string ColourSpace(uint16_t photometric) {
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE: case PHOTOMETRIC_MINISBLACK: return "grey";
    case PHOTOMETRIC_RGB: return "RGB";
    case PHOTOMETRIC_PALETTE: return "palette";
    case PHOTOMETRIC_SEPARATED: return "CMYK";
    case PHOTOMETRIC_YCBCR: return "YCbCr";
    case PHOTOMETRIC_CIELAB: case PHOTOMETRIC_ICCLAB: case PHOTOMETRIC_ITULAB: return "Lab";
    default: return "photometric " + std::to_string(photometric);
  }
}

// What the file is, for a refusal that must not call a valid file damaged.
std::string Described(TIFF* tif, const Layout& l) {
  const char* kind = l.format == SAMPLEFORMAT_IEEEFP ? "floating-point" : "whole-number";
  return "a " + ColourSpace(l.photometric) + " TIFF image of " + std::to_string(l.bits) + "-bit " + kind +
         " samples, " + std::to_string(l.samples) + " to a pixel" +
         (l.planar == PLANARCONFIG_SEPARATE ? ", in separate planes" : "") + (TIFFIsTiled(tif) ? ", in tiles" : "");
}

// Sample `i` of a row of `bits`-bit samples, most significant bit first.
uint32_t PackedSample(const uchar* row, std::size_t i, int bits) {
  uint32_t v = 0;
  std::size_t bit = i * static_cast<std::size_t>(bits);
  for (int n = 0; n < bits; ++n, ++bit) v = (v << 1) | ((row[bit / 8] >> (7 - bit % 8)) & 1);
  return v;
}

void Turn(int orientation, cv::Mat& image) {
  switch (orientation) {
    case 2: cv::flip(image, image, 1); break;
    case 3: cv::flip(image, image, -1); break;
    case 4: cv::flip(image, image, 0); break;
    case 5: cv::transpose(image, image); break;
    case 6: cv::transpose(image, image); cv::flip(image, image, 1); break;
    case 7: cv::transpose(image, image); cv::flip(image, image, -1); break;
    case 8: cv::transpose(image, image); cv::flip(image, image, 0); break;
    default: break;
  }
}

// Whether libtiff's scanline holds a row of the samples the tags give.
bool RowFits(TIFF* tif, const Layout& l) {
  const unsigned long long bits = static_cast<unsigned long long>(l.width) * l.samples * l.bits;
  return TIFFScanlineSize64(tif) >= static_cast<uint64_t>((bits + 7) / 8);
}

// The whole picture of whole-byte samples, pixel after pixel as one strip of
// contiguous samples would hold it, from strips or tiles, in one plane or
// one for each sample.
bool ReadInterleaved(TIFF* tif, const Layout& l, std::vector<uchar>* whole) {
  const std::size_t bytes = l.bits / 8, samples = l.samples, width = l.width, height = l.height;
  const bool separate = l.planar == PLANARCONFIG_SEPARATE;
  const std::size_t planes = separate ? samples : 1, perPixel = separate ? 1 : samples;
  whole->assign(width * height * samples * bytes, 0);
  uint32_t blockWidth = l.width, blockHeight = 0;
  const bool tiled = TIFFIsTiled(tif);
  if (tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &blockWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &blockHeight);
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &blockHeight);
    blockHeight = std::min(blockHeight, l.height);
  }
  if (blockWidth == 0 || blockHeight == 0) return false;
  // A block as the tags lay it out; libtiff's own size of one must be no smaller.
  const std::size_t blockSize = std::size_t{blockWidth} * blockHeight * perPixel * bytes;
  if (static_cast<std::size_t>(tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif)) < blockSize) return false;
  // Tiles far larger than the picture are a broken file's, not worth their memory.
  if (blockSize > std::max(whole->size(), std::size_t{1} << 24) * 16) return false;
  std::vector<uchar> block(blockSize);
  for (std::size_t plane = 0; plane < planes; ++plane) {
    for (uint32_t y0 = 0; y0 < l.height; y0 += blockHeight) {
      for (uint32_t x0 = 0; x0 < l.width; x0 += blockWidth) {
        // No more than the block's size is decoded into it, whatever the file says.
        const uint16_t sample = static_cast<uint16_t>(plane);
        const tmsize_t got =
            tiled ? TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x0, y0, 0, sample), block.data(),
                                        static_cast<tmsize_t>(blockSize))
                  : TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y0, sample), block.data(),
                                         static_cast<tmsize_t>(blockSize));
        if (got < 0) return false;
        for (uint32_t y = y0; y < std::min(l.height, y0 + blockHeight); ++y) {
          for (uint32_t x = x0; x < std::min(l.width, x0 + blockWidth); ++x) {
            const uchar* from = block.data() + ((std::size_t{y - y0} * blockWidth + (x - x0)) * perPixel) * bytes;
            uchar* to = whole->data() + ((std::size_t{y} * width + x) * samples + (separate ? plane : 0)) * bytes;
            std::memcpy(to, from, perPixel * bytes);
          }
        }
      }
    }
  }
  return true;
}

// Colour stored multiplied by its alpha made straight again, as the rest of
// the program keeps it: the alpha itself stays as it was.
template <typename T>
void Unpremultiplied(cv::Mat& image) {
  const int colours = image.channels() - 1;
  const double top = static_cast<double>(std::numeric_limits<T>::max());
  for (int y = 0; y < image.rows; ++y) {
    T* p = image.ptr<T>(y);
    for (int x = 0; x < image.cols; ++x, p += image.channels()) {
      const double alpha = p[colours];
      for (int c = 0; c < colours; ++c)
        p[c] = alpha == 0 ? 0 : static_cast<T>(std::min(top, std::floor(p[c] * top / alpha + 0.5)));
    }
  }
}

// The rows as samples: up to 8 bits widened to 8, up to 32 to 16, floating
// point as it is; grey as one channel (two with alpha), colour as BGR(A).
bool ReadSamples(TIFF* tif, const Layout& l, cv::Mat* out) {
  // Contiguous strips come a scanline at a time; planes and tiles whole.
  const bool wholePicture = l.planar == PLANARCONFIG_SEPARATE || TIFFIsTiled(tif);
  if (!wholePicture && !RowFits(tif, l)) return false;
  const int channels = l.samples;
  const int depth = l.format == SAMPLEFORMAT_IEEEFP ? CV_32F : l.bits <= 8 ? CV_8U : CV_16U;
  cv::Mat image(static_cast<int>(l.height), static_cast<int>(l.width), CV_MAKETYPE(depth, channels));
  std::vector<uchar> interleaved;
  if (wholePicture && !ReadInterleaved(tif, l, &interleaved)) return false;
  const std::size_t rowBytes = std::size_t{l.width} * l.samples * l.bits / 8;
  std::vector<uchar> row(wholePicture ? rowBytes : static_cast<std::size_t>(TIFFScanlineSize(tif)));
  const double top = l.bits >= 32 ? 4294967295.0 : static_cast<double>((1ull << l.bits) - 1);
  const double range = depth == CV_8U ? 255.0 : 65535.0;
  const bool inverted = l.photometric == PHOTOMETRIC_MINISWHITE;
  const bool rgb = l.photometric == PHOTOMETRIC_RGB && channels >= 3;
  for (uint32_t y = 0; y < l.height; ++y) {
    if (wholePicture) {
      std::memcpy(row.data(), interleaved.data() + y * rowBytes, rowBytes);
    } else if (TIFFReadScanline(tif, row.data(), y, 0) < 0) {
      return false;
    }
    for (uint32_t x = 0; x < l.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // Blue before red, as OpenCV keeps colour.
        const int to = rgb && c < 3 ? 2 - c : c;
        const std::size_t i = static_cast<std::size_t>(x) * channels + c;
        const bool colour = c < (rgb ? 3 : 1);
        if (depth == CV_32F) {
          float v;
          std::memcpy(&v, row.data() + 4 * i, 4);
          image.ptr<float>(static_cast<int>(y))[x * channels + to] = inverted && colour ? 1.0f - v : v;
          continue;
        }
        uint32_t whole;
        if (l.bits == 32) {
          std::memcpy(&whole, row.data() + 4 * i, 4);  // libtiff gives them in the machine's order
        } else if (l.bits == 16) {
          uint16_t sample;
          std::memcpy(&sample, row.data() + 2 * i, 2);
          whole = sample;
        } else {
          whole = PackedSample(row.data(), i, l.bits);
        }
        double v = whole;
        if (inverted && colour) v = top - v;
        const double scaled = v * range / top + 0.5;
        if (depth == CV_8U)
          image.ptr<uchar>(static_cast<int>(y))[x * channels + to] = static_cast<uchar>(scaled);
        else
          image.ptr<ushort>(static_cast<int>(y))[x * channels + to] = static_cast<ushort>(scaled);
      }
    }
  }
  if (l.premultiplied && (channels == 2 || channels == 4)) {
    if (depth == CV_8U) Unpremultiplied<uchar>(image);
    if (depth == CV_16U) Unpremultiplied<ushort>(image);
  }
  Turn(l.orientation, image);
  *out = image;
  return true;
}

// Indices of up to 8 bits into the colour map's 16-bit red, green and blue.
bool ReadPaletteSamples(TIFF* tif, const Layout& l, cv::Mat* out) {
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !RowFits(tif, l)) return false;
  cv::Mat image(static_cast<int>(l.height), static_cast<int>(l.width), CV_8UC3);
  std::vector<uchar> row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
  for (uint32_t y = 0; y < l.height; ++y) {
    if (TIFFReadScanline(tif, row.data(), y, 0) < 0) return false;
    cv::Vec3b* o = image.ptr<cv::Vec3b>(static_cast<int>(y));
    for (uint32_t x = 0; x < l.width; ++x) {
      const uint32_t i = PackedSample(row.data(), x, l.bits);
      o[x] = cv::Vec3b(static_cast<uchar>(blue[i] >> 8), static_cast<uchar>(green[i] >> 8),
                       static_cast<uchar>(red[i] >> 8));
    }
  }
  Turn(l.orientation, image);
  *out = image;
  return true;
}

}  // namespace

bool IsOddTiff(const std::vector<uchar>& bytes) {
  if (bytes.size() < 8 || !(std::memcmp(bytes.data(), "II*\0", 4) == 0 || std::memcmp(bytes.data(), "MM\0*", 4) == 0))
    return false;
  Tiff t(bytes);
  return t.tif && Odd(LayoutOf(t.tif));
}

int DecodeOddTiff(const std::vector<uchar>& bytes, int flags, cv::Mat* image, std::string* error) {
  Tiff t(bytes);
  if (!t.tif) return 1;
  const Layout l = LayoutOf(t.tif);
  const bool palette = l.photometric == PHOTOMETRIC_PALETTE && l.samples == 1 && l.bits <= 8 &&
                       l.format == SAMPLEFORMAT_UINT;
  const bool laidOut = LayoutOpenCvMisreads(l) || (l.planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(t.tif));
  const bool readable = laidOut && l.samples >= 1 && l.samples <= 4 &&
                        (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE ||
                         (l.photometric == PHOTOMETRIC_RGB && l.samples >= 3) || palette);
  if (!readable && !LogLuv(l)) {
    *error = Described(t.tif, l);
    return 1;
  }
  if (l.width == 0 || l.height == 0) return 1;
  // OpenCV's decoders' default limits.
  const unsigned long long pixels = static_cast<unsigned long long>(l.width) * l.height;
  if (l.width > (1u << 20) || l.height > (1u << 20) || pixels > (1ull << 30)) {
    *error = std::to_string(l.width) + " x " + std::to_string(l.height);
    return 3;
  }
  try {
    if (LogLuv(l)) {
      *image = AsDecodedWith(cv::imdecode(bytes, cv::IMREAD_UNCHANGED), flags);
      return image->empty() ? 1 : 0;
    }
    cv::Mat samples;
    if (!(palette ? ReadPaletteSamples(t.tif, l, &samples) : ReadSamples(t.tif, l, &samples))) return 1;
    *image = AsDecodedWith(samples, flags);
    return image->empty() ? 1 : 0;
  } catch (const cv::Exception& e) {
    *error = e.err;
  } catch (const std::bad_alloc&) {
    *error = "out of memory";
  }
  return 2;
}

cv::Mat AsDecodedWith(const cv::Mat& samples, int flags) {
  if (flags == -1) return samples;  // cv::IMREAD_UNCHANGED
  cv::Mat eight;
  const double scale = samples.depth() == CV_16U ? 1.0 / 257.0 : samples.depth() == CV_32F ? 255.0 : 1.0;
  samples.convertTo(eight, CV_8U, scale);
  const bool grey = flags == 0;  // cv::IMREAD_GRAYSCALE
  // Grey from its first channel, colour without its alpha.
  cv::Mat colour = eight;
  if (eight.channels() <= 2) {
    cv::extractChannel(eight, colour, 0);
  } else if (eight.channels() == 4) {
    cv::cvtColor(eight, colour, cv::COLOR_BGRA2BGR);
  }
  cv::Mat out = colour;
  if (grey && colour.channels() == 3) cv::cvtColor(colour, out, cv::COLOR_BGR2GRAY);
  if (!grey && colour.channels() == 1) cv::cvtColor(colour, out, cv::COLOR_GRAY2BGR);
  return out;
}

}  // namespace imageio
