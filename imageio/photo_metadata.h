#pragma once
// What a photo file says besides its pixels: EXIF (capture date, camera,
// lens, GPS position, author, copyright, maker notes), IPTC, XMP, the colour
// profile and the JPEG comment. Read once with the photo and put into every
// image written from it, so an edited photo still knows where it came from.
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "imageio/heif_format.h"

class PhotoMetadata {
 public:
  // None at all: a camera picture, or a file that carries none.
  PhotoMetadata() = default;

  // The metadata of the photo file `bytes` (the whole file, as
  // ReadPhotoFile gives it). Never throws: when the metadata is there but
  // cannot be read, none of it is kept but a JPEG's JFIF density (which
  // needs no reading), and Problem() says why.
  static PhotoMetadata Read(const std::vector<uchar>& bytes);

  // Nothing to keep.
  bool Empty() const;
  // Why the source's metadata could not be read; empty when it could.
  std::string Problem() const;
  // What of it is kept only in part, and why: a block that cannot be read
  // is left out, an XMP packet that cannot be parsed is kept as it was.
  // Empty when all of it could be read.
  std::string Warning() const;

  // The orientation (1 to 8) that the source's EXIF, and its XMP
  // (tiff:Orientation), give the stored pixels; 0 where it gives none. As
  // read: what is written always says 1.
  int ExifOrientation() const;
  int XmpOrientation() const;

  // The colour profile of the source, as stored; empty when it has none.
  // What the window converts the photo's numbers from for the screen.
  const std::vector<uchar>& IccProfile() const;

  // Puts the metadata into `encoded`, an image file of `written` as
  // cv::imencode made it, as far as its format can hold it (BMP holds
  // none). What would now be untrue is adjusted: the orientation becomes
  // upright (the decoder turned the pixels upright), the pixel dimensions
  // become the written ones, an EXIF thumbnail is made again from `written`
  // (other thumbnails of the original are left out), and a colour profile
  // goes only into an image of its colour space.
  // Returns an empty string, or why the metadata could not be put in; then
  // `encoded` is as it was. Never throws.
  std::string EmbedInto(std::vector<uchar>* encoded, const cv::Mat& written) const;
  // Whether EmbedInto and BlocksFor read the pixels of `written` (to make
  // the EXIF thumbnail again), not only its size and channels.
  bool ReadsWrittenPixels() const;

  // The same metadata, adjusted alike, as the blocks a HEIF encoder puts
  // into the file it makes of `written`: EXIF, XMP and a fitting colour
  // profile (IPTC and the comment have no place there). Returns an empty
  // string, or why there are none. Never throws.
  std::string BlocksFor(const cv::Mat& written, imageio::MetadataBlocks* blocks) const;

 private:
  static PhotoMetadata ReadThroughModule(const std::vector<uchar>& bytes);

  struct Contents;
  // Shared and never changed, so that copies (the undo history keeps one
  // per step) cost a reference count.
  std::shared_ptr<const Contents> m_contents;
  // A JPEG's JFIF pixel density (unit, then horizontal and vertical, as the
  // header stores them); empty when it has none or the encoder's own 1:1.
  std::vector<uchar> m_jfifDensity;
  // A PNG's gAMA, cHRM and sRGB chunks as stored: the edit keeps the
  // photo's colour space, so they stay true of a PNG written from it.
  std::vector<uchar> m_pngColour;
};
