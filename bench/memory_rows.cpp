// Peak memory of whole `orlena-fx` processes on a 108-megapixel photo, one
// per effect (the face swap with a second photo's face), beside its time. The goal is the decoded picture's bytes times 2.5, plus a fixed
// allowance for the program, its libraries and their buffers.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/rows.h"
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

}  // namespace

void AddMemoryRows(const cv::Mat& fixture, const std::string& donor, const std::string& orlenaFx, const std::string& tempDir,
                   Table& table) {
  const cv::Size size(12000, 9000);
  cv::Mat photo;
  cv::resize(fixture, photo, size, 0, 0, cv::INTER_CUBIC);
  const std::string in = tempDir + "/huge.jpg", out = tempDir + "/huge-out.jpg";
  if (!cv::imwrite(in, photo)) {
    table.Note("Memory rows left out: cannot write " + in);
    return;
  }
  const double pictureMb = static_cast<double>(photo.total() * photo.elemSize()) / (1024.0 * 1024.0);
  photo.release();
  constexpr double kAllowanceMb = 60;  // the program and its libraries, resident before any photo
  const double limitMb = 2.5 * pictureMb + kAllowanceMb;
  // What the allowance is for: the program with no photo.
  const Peak empty = RunForPeak({orlenaFx, "--help"}, tempDir);
  char text[96];
  std::snprintf(text, sizeof text, "process: %.0f MB peak", empty.mb);
  table.Add(Row{"orlena-fx --help, memory", text});
  for (const fx::Effect& e : fx::Effects()) {
    std::vector<std::string> command = {orlenaFx, e.cliName, in, out};
    if (e.needsDonor) command.insert(command.end(), {"--donor", donor});
    const Peak peak = RunForPeak(command, tempDir);
    std::snprintf(text, sizeof text, "process, 12000x9000 JPEG: %.0f MB peak", peak.mb);
    Row row{std::string("orlena-fx ") + e.cliName, peak.mb < 0 ? "process, 12000x9000 JPEG" : text};
    row.oursMs = peak.ms;
    std::snprintf(text, sizeof text, "<= %.0f MB (2.5x picture + %.0f)", limitMb, kAllowanceMb);
    row.goal = text;
    row.met = peak.mb >= 0 && peak.mb <= limitMb;
    if (peak.mb < 0) table.Note(std::string("FAILED: orlena-fx ") + e.cliName + " on the 12000x9000 photo");
    table.Add(row);
  }
}

}  // namespace bench
