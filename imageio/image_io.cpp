#include "imageio/image_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imageio/file_kinds.h"
#include "imageio/heif_format.h"
#include "imageio/metadata_presence.h"
#include "imageio/native_codecs.h"
#include "imageio/other_formats.h"
#include "imageio/paths.h"
#include "imageio/photo_samples.h"
#include "imageio/unnamed_file.h"

namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

std::string SystemError(int code) { return std::strerror(code); }

bool ReadAll(int fd, std::vector<uchar>& bytes, int* code) {
  uchar buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      *code = errno;
      return false;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
}

bool WriteAll(int fd, const std::vector<uchar>& bytes, int* code) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *code = errno;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool StartsWith(const std::vector<uchar>& bytes, const char* magic, std::size_t n) {
  return bytes.size() >= n && std::equal(magic, magic + n, bytes.begin(),
                                         [](char a, uchar b) { return static_cast<uchar>(a) == b; });
}

// What the file's own structure says, read before any decoder runs.
struct Layout {
  bool endsEarly = false;  // the file stops before the picture's end
  long width = 0, height = 0;  // as the header claims; 0 when unknown
  int components = 0;  // of a JPEG frame; 0 when unknown
  // What a valid file is that the decoder cannot read (a 12-bit or lossless
  // JPEG), said when it refuses; empty otherwise.
  std::string unreadableKind;
};

unsigned BigEndian16(const std::vector<uchar>& b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }
unsigned long BigEndian32(const std::vector<uchar>& b, std::size_t at) {
  return (static_cast<unsigned long>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}

// A JPEG ends with an EOI marker after its first scan. Segments are walked
// by their lengths up to that scan; a marker that is not where the lengths
// say leaves the judgement to the decoder.
Layout JpegLayout(const std::vector<uchar>& b) {
  Layout layout;
  std::size_t at = 2;
  for (;;) {
    if (at >= b.size()) {
      layout.endsEarly = true;
      return layout;
    }
    if (b[at] != 0xFF) return layout;
    while (at < b.size() && b[at] == 0xFF) ++at;  // fill bytes
    if (at >= b.size()) {
      layout.endsEarly = true;
      return layout;
    }
    const uchar marker = b[at++];
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD9) return layout;  // EOI before any scan: the decoder decides
    if (at + 2 > b.size()) {
      layout.endsEarly = true;
      return layout;
    }
    const std::size_t length = BigEndian16(b, at);
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && length >= 8 && at + 8 <= b.size()) {
      layout.height = BigEndian16(b, at + 3);
      layout.width = BigEndian16(b, at + 5);
      layout.components = b[at + 7];
      const int precision = b[at + 2];
      const bool lossless = marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF;
      if (lossless) {
        layout.unreadableKind = "the file is a lossless JPEG photo, which cannot be read";
      } else if (precision != 8) {
        layout.unreadableKind =
            "the file is a JPEG photo of " + std::to_string(precision) + "-bit samples, which cannot be read";
      }
    }
    if (marker == 0xDA) {
      static const uchar kEnd[] = {0xFF, 0xD9};
      layout.endsEarly = std::search(b.begin() + static_cast<std::ptrdiff_t>(at), b.end(), kEnd, kEnd + 2) == b.end();
      return layout;
    }
    at += length;
  }
}

// A PNG is a chain of chunks that ends with IEND.
Layout PngLayout(const std::vector<uchar>& b) {
  Layout layout;
  if (b.size() >= 24) {
    layout.width = static_cast<long>(BigEndian32(b, 16));
    layout.height = static_cast<long>(BigEndian32(b, 20));
  }
  std::size_t at = 8;
  for (;;) {
    if (at + 12 > b.size()) {
      layout.endsEarly = true;
      return layout;
    }
    const unsigned long length = BigEndian32(b, at);
    if (length > 0x7FFFFFFFul) return layout;  // not a PNG chunk: the decoder decides
    if (std::equal(b.begin() + static_cast<std::ptrdiff_t>(at + 4), b.begin() + static_cast<std::ptrdiff_t>(at + 8), "IEND"))
      return layout;
    at += 12 + length;
  }
}

const char kPngMagic[] = "\x89PNG\r\n\x1a\n";

// The PNG without its iCCP chunk; empty when it has none, or when its chunks
// do not add up (the decoder judges those).
//
// libpng checks an embedded colour profile and prints what it dislikes
// ("iCCP: known incorrect sRGB profile", the old HP profile inside countless
// PNGs) to stderr on every read, through a warning handler that OpenCV's
// decoder does not let us replace. That decoder never applies the profile,
// so leaving the chunk out changes no pixel; every other warning and error
// still reaches the user.
std::vector<uchar> WithoutColourProfile(const std::vector<uchar>& bytes) {
  const uchar* b = bytes.data();
  std::vector<uchar> without;
  std::size_t copiedUpTo = 0;  // bytes before it are in `without` or left out
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const unsigned long length = BigEndian32(bytes, at);
    if (length > bytes.size() - at - 12) return {};
    const std::size_t next = at + 12 + length;
    if (std::memcmp(b + at + 4, "iCCP", 4) == 0) {
      without.insert(without.end(), b + copiedUpTo, b + at);
      copiedUpTo = next;
    }
    if (std::memcmp(b + at + 4, "IEND", 4) == 0) break;
    at = next;
  }
  if (copiedUpTo == 0) return {};
  without.insert(without.end(), b + copiedUpTo, b + bytes.size());
  return without;
}

Layout LayoutOf(const std::vector<uchar>& bytes) {
  if (StartsWith(bytes, "\xFF\xD8", 2)) return JpegLayout(bytes);
  if (StartsWith(bytes, kPngMagic, 8)) return PngLayout(bytes);
  return Layout();
}

std::string CannotBeWritten(const std::string& extension, const std::string& why) {
  return "\"" + extension + "\" files cannot be written: " + why;
}

// HEIF's metadata goes in as the file is made: nothing here can add it to a
// finished one.
bool EncodeHeifFile(const std::string& extension, const cv::Mat& image, const PhotoMetadata& metadata,
                    std::vector<uchar>* encoded, std::string* error, std::string* dropped) {
  imageio::MetadataBlocks blocks;
  *dropped = metadata.BlocksFor(image, &blocks);
  std::string refused;
  const imageio::OtherFormatsResult heif = imageio::EncodeHeif(extension, image, blocks, encoded, &refused);
  if (!refused.empty()) *dropped = refused;
  switch (heif.status) {
    case imageio::OtherFormatsResult::Ok: return true;
    case imageio::OtherFormatsResult::Unavailable: SetError(error, CannotBeWritten(extension, heif.error)); return false;
    case imageio::OtherFormatsResult::TooLarge:
      SetError(error, "the image is too large to write as \"" + extension + "\"");
      return false;
    default: SetError(error, "the image cannot be written as \"" + extension + "\" (" + heif.error + ")"); return false;
  }
}

// The file `extension` names, with `metadata` in it as far as the format
// holds it (what could not go in is said in `dropped`); depth and channels
// it does not hold are brought to ones it does.
bool EncodeImage(const std::string& extension, const cv::Mat& given, const PhotoMetadata& metadata,
                 std::vector<uchar>* encoded, std::string* error, std::string* dropped) {
  const cv::Mat image = imageio::FitToFormat(extension, given);
  if (extension.empty()) {
    SetError(error, "no image format is known for the file name's extension");
    return false;
  }
  if (imageio::IsHeifExtension(extension)) return EncodeHeifFile(extension, image, metadata, encoded, error, dropped);
  // What the native encoders do not take (or fail on) goes to OpenCV's, which
  // then writes or refuses it as it always did.
  if (!imageio::EncodeNative(extension, image, encoded)) {
    const imageio::OtherFormatsResult other = imageio::EncodeOtherFormat(extension, image, encoded);
    switch (other.status) {
      case imageio::OtherFormatsResult::Ok: break;
      case imageio::OtherFormatsResult::Threw:
        SetError(error, "no image format is known for the file name's extension \"" + extension + "\"");
        return false;
      case imageio::OtherFormatsResult::Unavailable: SetError(error, CannotBeWritten(extension, other.error)); return false;
      default: SetError(error, "no image format is known for the file name's extension"); return false;
    }
  }
  *dropped = metadata.EmbedInto(encoded, image);
  return true;
}

// The permissions of the file that replaces `target`: the old one's, or the
// usual ones for a new file.
mode_t ModeReplacing(const std::string& target) {
  struct stat st;
  return ::stat(target.c_str(), &st) == 0 ? st.st_mode & 07777 : NewFileMode();
}

// Renames the complete, synced file `temp` over `target`; removes it on
// failure.
bool RenameOver(const std::string& temp, const std::string& target, std::string* error) {
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    SetError(error, SystemError(code));
    return false;
  }
  SyncFolderOf(target);  // the rename itself reaches the disk with the folder
  return true;
}

// Writes `bytes` into an unnamed file in the folder of `target`, which only
// gets a name once it is complete and on disk, and puts it in place of
// `target`. `attempted` tells whether the file system offered such a file:
// when not, nothing was done and the caller writes another way.
bool WriteThroughUnnamedFile(const std::vector<uchar>& bytes, const std::string& target, bool* attempted,
                             std::string* error, const BeforeReplacing& beforeReplacing) {
  const int fd = OpenUnnamedFile(FolderOf(target));
  *attempted = fd >= 0;
  if (fd < 0) return false;
  int code = 0;
  bool ok = WriteAll(fd, bytes, &code);
  // A full disk may only show at fsync, when the data really goes to it.
  if (ok && (::fchmod(fd, ModeReplacing(target)) != 0 || ::fsync(fd) != 0)) {
    code = errno;
    ok = false;
  }
  // Named only now, and at once renamed into place.
  const std::string temp = ok ? LinkUnnamedFileBeside(fd, target, "") : std::string();
  ::close(fd);
  if (!ok) {
    SetError(error, SystemError(code));
    return false;
  }
  if (temp.empty()) {
    *attempted = false;  // no way to name it: the named way then
    return false;
  }
  if (beforeReplacing) beforeReplacing(target);
  return RenameOver(temp, target, error);
}

}  // namespace

int JpegComponentCount(const std::vector<uchar>& bytes) {
  return StartsWith(bytes, "\xFF\xD8", 2) ? JpegLayout(bytes).components : 0;
}

bool ReadPhotoFile(const std::string& path, std::vector<uchar>* bytes, std::string* error) {
  bytes->clear();
  // Not blocking: opening a pipe waits for a writer, and some devices wait too.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, SystemError(errno));
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int code = errno;
    ::close(fd);
    SetError(error, SystemError(code));
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    SetError(error, S_ISDIR(st.st_mode) ? "it is a folder, not a photo"
                                        : "it is not a regular file but a pipe, a device or a socket");
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  int code = 0;
  bool ok;
  try {
    bytes->reserve(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)));
    ok = ReadAll(fd, *bytes, &code);
  } catch (const std::bad_alloc&) {
    ok = false;
    code = ENOMEM;
  }
  ::close(fd);
  if (!ok) {
    bytes->clear();
    SetError(error, SystemError(code));
    return false;
  }
  if (bytes->empty()) {
    SetError(error, "the file is empty");
    return false;
  }
  return true;
}

namespace {

// What the decoder did with the photo's orientation by itself.
enum class OwnTurn {
  None,      // nothing: the metadata's orientation is still to be applied
  Found,     // it found an EXIF orientation in the file's own block and went by it
  // It goes by the EXIF orientation as far as it reads it: a JPEG's first
  // APP1 segment, as OpenCV reads it, and libtiff a TIFF's tag. Only XMP's
  // is left, where the EXIF has none.
  OwnsExif,
  Final,     // HEIF: the file's own rotation and mirroring, and nothing else
};

bool LooksLikeTiff(const std::vector<uchar>& bytes) {
  return StartsWith(bytes, "II*\0", 4) || StartsWith(bytes, "MM\0*", 4) || StartsWith(bytes, "II+\0", 4) ||
         StartsWith(bytes, "MM\0+", 4);
}

// The photo as its decoder gives it, with what that decoder turned by itself.
cv::Mat DecodeAsDecoderTurns(const std::vector<uchar>& bytes, std::string* error, int flags, OwnTurn* turn) {
  *turn = OwnTurn::None;
  if (bytes.empty()) {
    SetError(error, "the file is empty");
    return {};
  }
  const Layout layout = LayoutOf(bytes);
  const std::string size = layout.width > 0 && layout.height > 0
                               ? " (" + std::to_string(layout.width) + " x " + std::to_string(layout.height) + " pixels)"
                               : std::string();
  if (layout.endsEarly) {
    SetError(error, "the file ends before the photo does: it is incomplete");
    return {};
  }
  if (StartsWith(bytes, "GIF8", 4)) {
    SetError(error, "it is a GIF image, and GIF images cannot be opened");
    return {};
  }
  const std::string damaged = "the file is not a photo that can be read, or it is damaged";
  const std::string tooLarge = "the photo is too large to open" + size;
  try {
    // JPEG, PNG and BMP without OpenCV's codecs, which are slow to load.
    const int ignore = cv::IMREAD_IGNORE_ORIENTATION;
    if ((flags & ~ignore) == cv::IMREAD_COLOR) {
      imageio::Decoded native = imageio::DecodeNative(bytes, (flags & ignore) == 0);
      switch (native.status) {
        case imageio::Decoded::Ok:
          if (native.orientation != 0) *turn = OwnTurn::Found;
          else if (StartsWith(bytes, "\xFF\xD8", 2)) *turn = OwnTurn::OwnsExif;
          return native.image;
        case imageio::Decoded::Failed:
          SetError(error, layout.unreadableKind.empty() ? damaged : layout.unreadableKind);
          return {};
        case imageio::Decoded::TooLarge: SetError(error, tooLarge); return {};
        case imageio::Decoded::NotHandled: break;
      }
    }
    // What the native readers leave (an odd PNG among them) goes to OpenCV's
    // codecs, whose libpng would complain of a colour profile they never use;
    // HEIC and AVIF go to libheif, in colour whatever the flags, and turned
    // by their own transformations only.
    const std::vector<uchar> quiet =
        StartsWith(bytes, kPngMagic, 8) ? WithoutColourProfile(bytes) : std::vector<uchar>();
    cv::Mat photo;
    if (imageio::LooksLikeHeif(bytes)) *turn = OwnTurn::Final;
    if (LooksLikeTiff(bytes)) *turn = OwnTurn::OwnsExif;
    const imageio::OtherFormatsResult other =
        imageio::LooksLikeHeif(bytes) ? imageio::DecodeHeif(bytes, &photo)
                                      : imageio::DecodeOtherFormat(quiet.empty() ? bytes : quiet, flags, &photo);
    switch (other.status) {
      case imageio::OtherFormatsResult::Ok: return photo;
      case imageio::OtherFormatsResult::Empty:
        // A valid file of a kind that cannot be read is named, not called damaged.
        SetError(error, !imageio::LooksLikeHeif(bytes) && !other.error.empty()
                            ? "the file is " + other.error + ", which cannot be read"
                            : damaged);
        return {};
      case imageio::OtherFormatsResult::TooLarge:
        SetError(error, other.error.empty() ? tooLarge : "the photo is too large to open (" + other.error + " pixels)");
        return {};
      case imageio::OtherFormatsResult::Incomplete:
        SetError(error, "the file ends before the photo does: it is incomplete");
        return {};
      case imageio::OtherFormatsResult::Unavailable:
        SetError(error, "the file is not a JPEG, PNG or BMP photo, and " + other.error);
        return {};
      case imageio::OtherFormatsResult::Threw:
        if (other.error.find("CV_IO_MAX_IMAGE") != std::string::npos || other.error == "out of memory") {
          SetError(error, tooLarge);
        } else {
          SetError(error, "the photo cannot be decoded (" + other.error + ")");
        }
        return {};
    }
  } catch (const cv::Exception& e) {
    SetError(error, "the photo cannot be decoded (" + e.err + ")");
  } catch (const std::bad_alloc&) {
    SetError(error, tooLarge);
  }
  return {};
}

// The orientation of the decoded photo still to be applied: the one the
// metadata gives where the decoder went by none. EXIF wins over XMP, as with
// the usual readers, even where the EXIF's says 1 (as stored); XMP's counts
// where EXIF gives none. Exiv2 reads both, in every format it knows (WebP's
// EXIF chunk and PNG's textual raw profile among them); `known` is the
// photo's metadata when already read, saving a second reading.
int OrientationLeft(const std::vector<uchar>& bytes, OwnTurn turn, const PhotoMetadata* known) {
  if (turn == OwnTurn::Found || turn == OwnTurn::Final || !imageio::MayCarryMetadata(bytes)) return 0;
  const PhotoMetadata read = known ? PhotoMetadata() : PhotoMetadata::Read(bytes);
  const PhotoMetadata& metadata = known ? *known : read;
  if (metadata.ExifOrientation() != 0) return turn == OwnTurn::OwnsExif ? 0 : metadata.ExifOrientation();
  return metadata.XmpOrientation();
}

// With `samples`, also the photo's samples where they hold more than its
// colour picture (imageio/photo_samples.h), turned alike.
cv::Mat Decode(const std::vector<uchar>& bytes, std::string* error, int flags, const PhotoMetadata* known,
               cv::Mat* samples = nullptr) {
  OwnTurn turn;
  cv::Mat photo = DecodeAsDecoderTurns(bytes, error, flags, &turn);
  // Other flags are cv::imdecode's, which turns by what it finds itself.
  if (photo.empty() || flags != cv::IMREAD_COLOR) return photo;
  try {
    const int left = OrientationLeft(bytes, turn, known);
    imageio::ApplyOrientation(left, photo);
    // libtiff turns a TIFF's samples as it turns its colour; a PNG's eXIf
    // is the native decoder's to apply, to both alike.
    if (samples) *samples = imageio::DecodeSamplesBeyondColour(bytes, photo, {true, left});
  } catch (const cv::Exception& e) {
    SetError(error, "the photo cannot be turned upright (" + e.err + ")");
    return {};
  } catch (const std::bad_alloc&) {
    SetError(error, "the photo is too large to open");
    return {};
  }
  return photo;
}

}  // namespace

cv::Mat DecodePhoto(const std::vector<uchar>& bytes, std::string* error, int flags) {
  return Decode(bytes, error, flags, nullptr);
}

cv::Mat ReadPhoto(const std::string& path, std::string* error, PhotoMetadata* metadata, cv::Mat* samples,
                  std::string* note) {
  std::vector<uchar> bytes;
  if (!ReadPhotoFile(path, &bytes, error)) return {};
  if (note && imageio::IsAnimatedWebp(bytes)) {
    const std::size_t frames = imageio::WebpFrameCount(bytes);
    *note = "an animated WebP: its first frame is kept, " +
            (frames > 1 ? "its other " + std::to_string(frames - 1) + (frames == 2 ? " is" : " are")
                        : std::string("any others are")) +
            " not";
  }
  // Read first: it says how to turn the photo upright too.
  const PhotoMetadata read = metadata ? PhotoMetadata::Read(bytes) : PhotoMetadata();
  cv::Mat photo = Decode(bytes, error, cv::IMREAD_COLOR, metadata ? &read : nullptr, samples);
  if (metadata && !photo.empty()) *metadata = read;
  return photo;
}

std::string ReplacementTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) return resolved;
  }
  return path;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void SyncFolderOf(const std::string& path) {
  const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

std::string CreateTemporaryBeside(const std::string& target, const std::string& suffix, std::string* error) {
  const std::string folder = FolderOf(target);
  std::string temp = HiddenTemporaryPrefix(target) + "XXXXXX" + suffix;
  const int fd = ::mkostemps(temp.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    if (code == ENOENT || code == ENOTDIR) {
      SetError(error, "the folder \"" + folder + "\" does not exist");
    } else if (code == EACCES || code == EPERM || code == EROFS) {
      SetError(error, "the folder \"" + folder + "\" cannot be written to (" + SystemError(code) + ")");
    } else {
      SetError(error, SystemError(code));
    }
    return {};
  }
  ::close(fd);
  return temp;
}

bool CheckReplaceable(const std::string& target, std::string* error) {
  struct stat st;
  if (::stat(target.c_str(), &st) != 0) return true;
  if (S_ISDIR(st.st_mode)) {
    SetError(error, "it is a folder");
    return false;
  }
  // Renaming would get past a write-protected file; the user protected it
  // for a reason.
  if (::access(target.c_str(), W_OK) != 0) {
    SetError(error, errno == EACCES ? "the file is read-only" : SystemError(errno));
    return false;
  }
  return true;
}

bool ReplaceWithTemporary(const std::string& temp, const std::string& target, std::string* error,
                          const BeforeReplacing& beforeReplacing) {
  auto fail = [&](const std::string& why) {
    ::unlink(temp.c_str());
    SetError(error, why);
    return false;
  };
  std::string why;
  if (!CheckReplaceable(target, &why)) return fail(why);
  if (::chmod(temp.c_str(), ModeReplacing(target)) != 0) return fail(SystemError(errno));
  const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(SystemError(errno));
  // A full disk may only show here, when the data really goes to it.
  const bool synced = ::fsync(fd) == 0;
  const int code = errno;
  ::close(fd);
  if (!synced) return fail(SystemError(code));
  if (beforeReplacing) beforeReplacing(target);
  return RenameOver(temp, target, error);
}

bool WriteImageAtomically(const std::string& path, const cv::Mat& image, std::string* error,
                          const PhotoMetadata& metadata, std::string* metadataProblem,
                          const BeforeReplacing& beforeReplacing, const std::function<bool()>& cancelled) {
  if (image.empty()) {
    SetError(error, "there is no image to write");
    return false;
  }
  std::vector<uchar> encoded;
  std::string dropped;
  if (!EncodeImage(ExtensionOf(path), image, metadata, &encoded, error, &dropped)) return false;
  if (metadataProblem) *metadataProblem = dropped;
  // Encoding is the long part; the write after it is short and in one step.
  if (cancelled && cancelled()) {
    SetError(error, "cancelled");
    return false;
  }

  const std::string target = ReplacementTarget(path);
  if (!CheckReplaceable(target, error)) return false;
  bool attempted = false;
  if (WriteThroughUnnamedFile(encoded, target, &attempted, error, beforeReplacing)) return true;
  if (attempted) return false;
  // A file system without unnamed files: a named one, which a kill in the
  // middle of the write leaves behind.
  const std::string temp = CreateTemporaryBeside(target, "", error);
  if (temp.empty()) return false;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    ::unlink(temp.c_str());
    SetError(error, SystemError(code));
    return false;
  }
  int code = 0;
  bool ok = WriteAll(fd, encoded, &code);
  if (::close(fd) != 0 && ok) {
    code = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    SetError(error, SystemError(code));
    return false;
  }
  return ReplaceWithTemporary(temp, target, error, beforeReplacing);
}
