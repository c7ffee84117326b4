/*
 * Makes HEIF photos and reads them back through outside tools, so that tests can compare the
 * program's results with independent ones. Most functions build a shell command, run it and parse
 * the text it prints; WriteTurnedHeif alone calls the libheif API directly. Failures there are
 * thrown as exceptions.
 */
#include "tests/support/heif_fixtures.h"

#include <libheif/heif.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "tests/support/shell_command.h"

namespace testing_support {
namespace {

std::string Run(const std::string& command) { return RunCommand(command, true); }

void Check(const heif_error& error) {
  if (error.code != heif_error_Ok) throw std::runtime_error(std::string("libheif: ") + error.message);
}

// libheif calls this with the encoded bytes; `file` is the same pointer that was handed to
// heif_context_write.
heif_error WriteToFile(heif_context*, const void* data, size_t size, void* file) {
  std::fwrite(data, 1, size, static_cast<std::FILE*>(file));
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

}  // namespace

void HeifEnc(const std::string& source, const std::string& heif, const std::string& options) {
  // The options go in unquoted so that the shell splits them into separate arguments, while both
  // paths are quoted and may hold spaces.
  Run("heif-enc " + options + " -o " + Quoted(heif) + " " + Quoted(source) + " 2>&1");
}

void WriteTurnedHeif(const std::string& path, const cv::Mat& pixels, int orientation) {
  std::unique_ptr<heif_context, void (*)(heif_context*)> ctx(heif_context_alloc(), heif_context_free);
  heif_encoder* encoder = nullptr;
  Check(heif_context_get_encoder_for_format(ctx.get(), heif_compression_HEVC, &encoder));
  heif_image* image = nullptr;
  Check(heif_image_create(pixels.cols, pixels.rows, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image));
  Check(heif_image_add_plane(image, heif_channel_interleaved, pixels.cols, pixels.rows, 8));
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  // This Mat owns no memory but lies over the plane of the image. Rows may be padded, so the
  // stride has to be libheif's and not cols * 3. cvtColor writes into the plane only because size
  // and type already match; `pixels` must therefore be 8-bit BGR, or OpenCV would allocate a new
  // buffer and the plane would stay unfilled.
  cv::Mat rgb(pixels.rows, pixels.cols, CV_8UC3, plane, static_cast<std::size_t>(stride));
  cv::cvtColor(pixels, rgb, cv::COLOR_BGR2RGB);
  heif_encoding_options* options = heif_encoding_options_alloc();
  // heif_orientation uses the EXIF numbers 1 to 8, which is why a plain cast is enough.
  options->image_orientation = static_cast<heif_orientation>(orientation);
  // The result is kept and checked only after the options, image and encoder are released, so that
  // a failed encoding does not leak them.
  const heif_error encoded = heif_context_encode_image(ctx.get(), image, encoder, options, nullptr);
  heif_encoding_options_free(options);
  heif_image_release(image);
  heif_encoder_release(encoder);
  Check(encoded);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw std::runtime_error("cannot write " + path);
  heif_writer writer{1, &WriteToFile};
  // The file is closed before the check, since Check may throw.
  const heif_error written = heif_context_write(ctx.get(), &writer, file);
  std::fclose(file);
  Check(written);
}

cv::Mat AsHeifConvertShows(const std::string& heif) {
  // The process id keeps test programs that run at the same time from overwriting each other's
  // picture.
  const std::string png = (std::filesystem::temp_directory_path() /
                           ("orlena-heif-convert-" + std::to_string(::getpid()) + ".png"))
                              .string();
  Run("heif-convert " + Quoted(heif) + " " + Quoted(png) + " 2>&1");
  // IMREAD_UNCHANGED keeps 16-bit depth and alpha, which are reduced below by known rules, and
  // does not turn the picture by any EXIF orientation.
  cv::Mat shown = cv::imread(png, cv::IMREAD_UNCHANGED);
  std::filesystem::remove(png);
  if (shown.empty()) throw std::runtime_error("heif-convert wrote nothing readable for " + heif);
  if (shown.depth() == CV_16U) {
    // The upper byte, as the PNG reader keeps it: exact after the mask.
    cv::Mat high = shown & cv::Scalar::all(0xFF00);
    // convertTo rounds, so the low byte has to be gone first: 0x12FF is masked to 0x1200 and gives
    // 0x12, while unmasked it would round up to 0x13.
    high.convertTo(shown, CV_8U, 1.0 / 256);
  }
  if (shown.channels() == 4) cv::cvtColor(shown, shown, cv::COLOR_BGRA2BGR);
  if (shown.channels() == 1) cv::cvtColor(shown, shown, cv::COLOR_GRAY2BGR);
  return shown;
}

std::map<std::string, std::string> HeifInfo(const std::string& heif) {
  // "brand" and "size" have no default: they are missing from the map if no line names them.
  std::map<std::string, std::string> info = {{"exif", "no"}, {"xmp", "no"}};
  std::istringstream lines(Run("heif-info " + Quoted(heif) + " 2>&1"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("main brand: ", 0) == 0) info["brand"] = line.substr(12);
    // From "image: 640x480 (id=1), primary" the text between position 7 and the next space is
    // taken, "640x480". Images not marked primary are passed over.
    if (line.rfind("image: ", 0) == 0 && line.find("primary") != std::string::npos)
      info["size"] = line.substr(7, line.find(' ', 7) - 7);
    if (line.rfind("  Exif: ", 0) == 0) info["exif"] = "yes";
    if (line.rfind("  XMP: ", 0) == 0) info["xmp"] = "yes";
  }
  return info;
}

std::map<std::string, std::string> ExiftoolTags(const std::string& path) {
  std::map<std::string, std::string> tags;
  // -G1: the group each tag came from; -n: values as stored; -s: tag names.
  // Lines read "[IFD0]          Make                            : Corvid".
  std::istringstream lines(Run("exiftool -a -G1 -n -s " + Quoted(path)));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t close = line.find(']');
    const std::size_t colon = line.find(" : ", close);
    if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos) continue;
    std::istringstream name(line.substr(close + 1, colon - close - 1));
    std::string tag;
    // Reading a word with >> drops the padding before the colon.
    name >> tag;
    // The sample line above becomes "IFD0:Make" with the value "Corvid". -a also lists duplicates,
    // and of two with the same group and name the later one stays.
    tags[line.substr(1, close - 1) + ":" + tag] = line.substr(colon + 3);
  }
  return tags;
}

std::vector<unsigned char> ExiftoolProfile(const std::string& path) {
  const std::string profile = Run("exiftool -b -ICC_Profile " + Quoted(path));
  return std::vector<unsigned char>(profile.begin(), profile.end());
}

}  // namespace testing_support
