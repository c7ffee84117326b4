// Peak memory of whole `orlena-fx` processes on a 108-megapixel photo, one
// per effect (the face swap with a second photo's face), beside its time.
// The goal is the decoded picture's bytes times 2.5, plus a fixed allowance
// for the program, its libraries and their buffers; and, with more than one
// worker, at most a fixed amount above the same run on one core: buffers
// that each worker keeps must not grow with the photo. Then the face swap
// on a photo of about that size, timed against smoothing the same photo.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/rows.h"
#include "bench/threads.h"
#include "bench/timing.h"
#include "effect_table/effect_table.h"

namespace bench {
namespace {

struct Peak {
  double ms = -1.0;
  double mb = -1.0;  // the largest resident set the process reached
};

// One run of the process, its output discarded: its time and its peak
// resident memory. GNU time runs it: the kernel counts into a process's peak
// the memory of the one that spawned it, and this benchmark is large.
Peak RunForPeak(const std::vector<std::string>& command, const std::string& tempDir) {
  const std::string report = tempDir + "/peak.txt";
  std::vector<std::string> argv = {"/usr/bin/time", "-f", "%M", "-o", report};
  argv.insert(argv.end(), command.begin(), command.end());
  const double ms = ProcessMs(argv);
  if (ms < 0) return {};
  std::ifstream in(report);
  double kb = -1.0;
  if (!(in >> kb)) return {};
  return {ms, kb / 1024.0};
}

// The same run held to one core and one worker, the mask restored after.
Peak RunForPeakOnOneCore(const std::vector<std::string>& command, const std::string& tempDir) {
  const int threads = Threads();
  UseThreads(1);
  const Peak peak = RunForPeak(command, tempDir);
  UseThreads(threads);
  return peak;
}

// `fixture` enlarged to `size`, its top `rows` rows (all by default)
// written as a JPEG at `path`; the decoded picture's MiB, or a negative
// number when it cannot be written.
double WriteEnlarged(const cv::Mat& fixture, cv::Size size, const std::string& path, int rows = 0) {
  cv::Mat photo;
  cv::resize(fixture, photo, size, 0, 0, cv::INTER_CUBIC);
  if (rows > 0) photo = photo.rowRange(0, rows);
  if (!cv::imwrite(path, photo)) return -1.0;
  return static_cast<double>(photo.total() * photo.elemSize()) / (1024.0 * 1024.0);
}

}  // namespace

void AddMemoryRows(const cv::Mat& fixture, const std::string& donor, const std::string& orlenaFx, const std::string& tempDir,
                   Table& table) {
  const std::string in = tempDir + "/huge.jpg", out = tempDir + "/huge-out.jpg";
  const double pictureMb = WriteEnlarged(fixture, cv::Size(12000, 9000), in);
  if (pictureMb < 0) {
    table.Note("Memory rows left out: cannot write " + in);
    return;
  }
  constexpr double kAllowanceMb = 60;  // the program and its libraries, resident before any photo
  constexpr double kPerCoresMb = 64;  // what more workers may add to the one-core peak
  const double limitMb = 2.5 * pictureMb + kAllowanceMb;
  const bool manyCores = Threads() > 1;
  // What the allowance is for: the program with no photo.
  const Peak empty = RunForPeak({orlenaFx, "--help"}, tempDir);
  char text[96];
  std::snprintf(text, sizeof text, "process: %.0f MB peak", empty.mb);
  table.Add(Row{"orlena-fx --help, memory", text});
  for (const fx::Effect& e : fx::Effects()) {
    std::vector<std::string> command = {orlenaFx, e.cliName, in, out};
    if (e.cliSwitch) command.push_back(e.cliSwitch);
    if (e.needsDonor) command.insert(command.end(), {"--donor", donor});
    if (e.needsRect) command.insert(command.end(), {"--rect", "3000,2250,6000,4500"});  // the middle quarter
    const std::string name = std::string(e.cliName) + (e.cliSwitch ? std::string(" ") + e.cliSwitch : "");
    const Peak peak = RunForPeak(command, tempDir);
    const Peak oneCore = manyCores ? RunForPeakOnOneCore(command, tempDir) : peak;
    if (manyCores)
      std::snprintf(text, sizeof text, "process, 12000x9000 JPEG: %.0f MB peak, %.0f on 1 core", peak.mb, oneCore.mb);
    else
      std::snprintf(text, sizeof text, "process, 12000x9000 JPEG: %.0f MB peak", peak.mb);
    Row row{"orlena-fx " + name, peak.mb < 0 ? "process, 12000x9000 JPEG" : text};
    row.oursMs = peak.ms;
    if (manyCores)
      std::snprintf(text, sizeof text, "<= %.0f MB (2.5x picture + %.0f), <= 1 core + %.0f", limitMb, kAllowanceMb,
                    kPerCoresMb);
    else
      std::snprintf(text, sizeof text, "<= %.0f MB (2.5x picture + %.0f)", limitMb, kAllowanceMb);
    row.goal = text;
    row.met = peak.mb >= 0 && oneCore.mb >= 0 && peak.mb <= limitMb && peak.mb <= oneCore.mb + kPerCoresMb;
    if (peak.mb < 0 || oneCore.mb < 0) table.Note("FAILED: orlena-fx " + name + " on the 12000x9000 photo");
    table.Add(row);
  }
}

void AddBigFaceSwapRows(const cv::Mat& fixture, const std::string& donor, const std::string& orlenaFx,
                        const std::string& tempDir, Table& table) {
  // The portrait keeps its proportions, as a camera's photo of a face does:
  // enlarged to 12000 x 12000 and cut to its top 8800 rows, face and all.
  // (The memory rows' photo, stretched to 12000 x 9000, has a face squeezed
  // to three quarters of its height, which the detector finds only at some
  // sizes of a copy.)
  const std::string in = tempDir + "/big-face.jpg", out = tempDir + "/big-face-out.jpg";
  const double pictureMb = WriteEnlarged(fixture, cv::Size(12000, 12000), in, 8800);
  if (pictureMb < 0) {
    table.Note("Big face swap rows left out: cannot write " + in);
    return;
  }
  constexpr double kAllowanceMb = 64, kTimesSmoothing = 1.5;
  const double limitMb = 2.5 * pictureMb + kAllowanceMb;
  const std::vector<std::string> swap = {orlenaFx, "faceswap", in, out, "--donor", donor};
  const std::vector<std::string> smooth = {orlenaFx, "smooth", in, out};
  // In turns after a warm-up of each (the page cache, the model file), so a
  // drift in the machine's speed weighs on both alike.
  std::vector<double> swapMs, smoothMs;
  double peakMb = 0;
  bool ok = true;
  for (int turn = -1; turn < 3 && ok; ++turn) {
    const Peak s = RunForPeak(swap, tempDir), m = RunForPeak(smooth, tempDir);
    ok = s.mb >= 0 && m.mb >= 0;
    if (turn < 0) continue;
    swapMs.push_back(s.ms);
    smoothMs.push_back(m.ms);
    peakMb = std::max(peakMb, s.mb);
  }
  char text[112];
  std::snprintf(text, sizeof text, "process, 12000x8800 JPEG: %.0f MB peak", peakMb);
  Row row{"orlena-fx faceswap --donor mona.png", ok ? text : "process, 12000x8800 JPEG"};
  row.peer = "orlena-fx smooth";
  if (ok) {
    row.oursMs = Median(swapMs);
    row.peerMs = Median(smoothMs);
  } else {
    table.Note("FAILED: orlena-fx faceswap or smooth on the 12000x8800 photo");
  }
  std::snprintf(text, sizeof text, "<= %.1fx peer, <= %.0f MB (2.5x picture + %.0f)", kTimesSmoothing, limitMb,
                kAllowanceMb);
  row.goal = text;
  row.met = ok && row.oursMs <= kTimesSmoothing * row.peerMs && peakMb <= limitMb;
  table.Add(row);
}

}  // namespace bench
