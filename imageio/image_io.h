#pragma once
// Reading photos and writing images without ever leaving a half-written
// file behind.
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "imageio/photo_metadata.h"

// The photo at `path` as 8-bit BGR (CV_8UC3), as "Open" reads it; empty,
// with the reason in `error`, when it cannot be read or decoded.
// ReadPhotoFile followed by DecodePhoto. With `metadata`, the photo's
// metadata too, from the same bytes (left alone when the photo cannot be
// read).
// With `samples`, also the photo's pixels as decoded, turned alike, where
// they hold more than the colour picture (16-bit samples, grey, an alpha
// plane; imageio/photo_samples.h), else empty: what is written back where
// nothing changed a pixel. With `note`, what the file is where not all of
// it is kept ("an animated WebP: its first frame is kept, its other 3 are
// not"), else left alone.
cv::Mat ReadPhoto(const std::string& path, std::string* error, PhotoMetadata* metadata = nullptr,
                  cv::Mat* samples = nullptr, std::string* note = nullptr);

// The bytes of the file at `path`. Refuses, without blocking, what is not a
// regular file (a folder, a pipe, a device), and says why in `error`.
bool ReadPhotoFile(const std::string& path, std::vector<uchar>* bytes, std::string* error);

// Decodes the bytes of a photo file with `flags` (cv::imread's), refusing a
// JPEG or PNG whose file ends before the picture does, a size over the image
// library's limit and undecodable data, with the reason in `error`. Never
// throws. The pixels are cv::imdecode's; JPEG, PNG and BMP in colour are
// decoded without OpenCV's codecs (imageio/native_codecs.h), other formats
// and flags through them, loaded on first need (imageio/other_formats.h).
// HEIC and AVIF go to libheif in the same module and always come out in
// colour, whatever `flags` ask.
// With cv::IMREAD_COLOR alone the photo comes out upright: by the EXIF
// orientation its decoder finds itself (JPEG, PNG's eXIf, TIFF), else by the
// one its metadata gives (read with Exiv2: WebP's EXIF, PNG's textual raw
// profile, and XMP's tiff:Orientation where EXIF gives none). HEIC and AVIF
// are turned by their own rotation and mirroring only.
cv::Mat DecodePhoto(const std::vector<uchar>& bytes, std::string* error, int flags = cv::IMREAD_COLOR);

// The number of colour components a JPEG's frame header gives (4 for CMYK);
// 0 for anything else.
int JpegComponentCount(const std::vector<uchar>& bytes);

// Encodes `image` in the format the extension of `path` names, into the
// bytes cv::imencode would give (JPEG, PNG and BMP of 8-bit images, and
// PNG of 16-bit ones and with alpha, without OpenCV's codecs, anything else
// through them), at a depth and with channels the format holds
// (imageio::FitToFormat), then
// replaces the file in one step (an unnamed file in the same folder,
// flushed, then named and renamed over it; a named temporary file where the
// file system has no unnamed ones). On failure the file at `path` is as it
// was, nothing is left behind, and `error` says why; a kill in the middle
// leaves nothing behind either where the unnamed file was used. A file that exists
// but may not be written is not replaced.
// The file carries `metadata` as far as its format can hold it. Metadata
// that cannot be put in fails nothing: the image is written without it and
// `metadataProblem` says why.
//
// `beforeReplacing`, when given, runs once the new file is complete on disk,
// just before it takes the place of the file it replaces (whose path it
// gets), so that the old one can be set aside at the last moment.
// `cancelled`, when given, is asked once the image is encoded, before
// anything is written: true leaves everything as it was and fails with the
// error "cancelled".
using BeforeReplacing = std::function<void(const std::string& target)>;
bool WriteImageAtomically(const std::string& path, const cv::Mat& image, std::string* error,
                          const PhotoMetadata& metadata = PhotoMetadata(),
                          std::string* metadataProblem = nullptr,
                          const BeforeReplacing& beforeReplacing = {},
                          const std::function<bool()>& cancelled = {});

// The pieces of that replacement, for writers that produce the file
// themselves (the video recorder).
//
// The file that writing `path` replaces: what a symbolic link points to, so
// the link stays a link; `path` itself otherwise.
std::string ReplacementTarget(const std::string& path);
// False, with the reason, when `target` is a folder or a file that may not
// be written; a file that does not exist yet may be.
bool CheckReplaceable(const std::string& target, std::string* error);
// The permissions a new file of the user's gets (0666 less the umask).
mode_t NewFileMode();
// Flushes the folder of `path` to disk, so that a rename in it lasts.
void SyncFolderOf(const std::string& path);
// Creates a new empty file in the folder of `target`, named after it and
// ending in `suffix`, and returns its path; empty, with `error`, when the
// folder is missing or cannot be written.
std::string CreateTemporaryBeside(const std::string& target, const std::string& suffix,
                                  std::string* error);
// Flushes the complete file `temp` to disk and renames it over `target`,
// which keeps its permissions. Refuses a `target` that may not be written.
// On failure `temp` is removed and `target` is as it was, unless
// `beforeReplacing` had moved it.
bool ReplaceWithTemporary(const std::string& temp, const std::string& target, std::string* error,
                          const BeforeReplacing& beforeReplacing = {});
