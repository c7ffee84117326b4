// "Save" as HEIC and AVIF of a 12-megapixel picture: our encoder settings
// against heif-enc, libheif's own tool, writing the same picture at its
// defaults. Both are timed in turns; the row also gives each file's size and
// its fidelity to the picture (PSNR of what libheif decodes).
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/rows.h"
#include "bench/timing.h"
#include "imageio/image_io.h"

namespace bench {
namespace {

const cv::Size kPhone(4000, 3000);

struct Written {
  double kb = -1.0;
  double psnr = -1.0;
};

// The file's size and how near its decoded pixels lie to `picture`.
Written Measure(const std::string& path, const cv::Mat& picture) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {};
  std::string error;
  const cv::Mat decoded = ReadPhoto(path, &error);
  if (decoded.size() != picture.size()) return {};
  return {static_cast<double>(st.st_size) / 1000.0, cv::PSNR(decoded, picture)};
}

std::string Describe(const Written& w) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f kB, %.2f dB", w.kb, w.psnr);
  return text;
}

void AddRow(const std::string& name, const cv::Mat& picture, const std::string& extension, const std::string& png,
            const std::string& tempDir, Table& table) {
  const std::string ours = tempDir + "/ours" + extension, peer = tempDir + "/heif-enc" + extension;
  const std::vector<std::string> heifEnc = {"heif-enc", png, "-o", peer};
  bool ok = true;
  std::string error;
  Row row{"Save as " + extension.substr(1) + ", encoder tuned", ""};
  // Each run is seconds long: three in turns after the warm-up.
  std::tie(row.oursMs, row.peerMs) = PairedMedianMs(
      [&] { ok &= WriteImageAtomically(ours, picture, &error); }, [&] { ok &= ProcessMs(heifEnc) >= 0; }, 0.0, 3);
  const Written o = Measure(ours, picture), p = Measure(peer, picture);
  row.size = SizeText(picture.size()) + " " + name + ": " + Describe(o);
  row.peer = "heif-enc, defaults: " + Describe(p);
  row.goal = "<= 0.5x peer, <= 1.05x size, >= -0.3 dB";
  row.met = ok && o.kb > 0 && p.kb > 0 && row.oursMs <= 0.5 * row.peerMs && o.kb <= 1.05 * p.kb &&
            o.psnr >= p.psnr - 0.3;
  if (!ok || o.kb < 0 || p.kb < 0) table.Note("HEIF SAVE FAILED: " + ours + " or " + peer + " " + error);
  table.Add(row);
}

}  // namespace

void AddHeifSaveRows(const std::string& dataDir, const std::string& tempDir, Table& table) {
  // The benchmark's usual photo scaled up, which is smooth, and a furry
  // one, whose fine detail costs the fast encoder settings the most.
  for (const char* name : {"astronaut.png", "baboon.jpg"}) {
    const cv::Mat source = ReadPhoto(dataDir + "/" + name, nullptr);
    if (source.empty()) {
      table.Note(std::string("HEIF rows left out: cannot read ") + name);
      continue;
    }
    cv::Mat picture;
    cv::resize(source, picture, kPhone, 0, 0, cv::INTER_CUBIC);
    const std::string png = tempDir + "/phone.png";
    if (!cv::imwrite(png, picture)) {
      table.Note("HEIF rows left out: cannot write " + png);
      return;
    }
    for (const char* extension : {".heic", ".avif"}) AddRow(name, picture, extension, png, tempDir, table);
  }
}

}  // namespace bench
