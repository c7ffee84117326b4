// Whole fresh processes as a user starts them: `orlena-fx smooth` and
// `cartoon` on a 3000 x 2000 BMP against a plain OpenCV program doing the
// same. Each side is taken net of its own run that only reads and writes the
// photo (`orlena-fx dark`, the program's copy), so what is left is the effect
// as a fresh process meets it: first-touch page faults, first-call set-up
// and the thread pool's start included.
#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/rows.h"
#include "bench/timing.h"

namespace bench {

void AddFreshProcessRows(const cv::Mat& fixture, const std::string& orlenaFx, const std::string& peerProgram,
                         const std::string& tempDir, Table& table) {
  const cv::Size size(3000, 2000);
  cv::Mat photo;
  cv::resize(fixture, photo, size, 0, 0, cv::INTER_CUBIC);
  const std::string in = tempDir + "/fresh.bmp", out = tempDir + "/fresh-out.bmp";
  if (!cv::imwrite(in, photo)) {
    table.Note("Fresh-process rows left out: cannot write " + in);
    return;
  }
  const struct {
    const char* effect;
    double goal;  // times the peer's net time; 0 for none
  } effects[] = {{"smooth", 1.5}, {"cartoon", 0}};
  for (const auto& e : effects) {
    const std::vector<std::vector<std::string>> runs = {
        {orlenaFx, e.effect, in, out}, {orlenaFx, "dark", in, out},
        {peerProgram, e.effect, in, out}, {peerProgram, "copy", in, out}};
    // All four in turns after a warm-up of each, so a drift in the machine's
    // speed weighs on each alike.
    std::vector<std::vector<double>> ms(runs.size());
    bool ok = true;
    for (int turn = -1; turn < 9 && ok; ++turn) {
      for (std::size_t i = 0; i < runs.size(); ++i) {
        const double t = ProcessMs(runs[i]);
        ok &= t >= 0;
        if (turn >= 0) ms[i].push_back(t);
      }
    }
    Row row{std::string("orlena-fx ") + e.effect + ", net of reading and writing", "fresh process, 3000x2000 BMP"};
    if (!ok) {
      table.Note(std::string("FAILED: a fresh-process run of ") + e.effect);
    } else {
      row.oursMs = Median(ms[0]) - Median(ms[1]);
      row.peerMs = Median(ms[2]) - Median(ms[3]);
    }
    row.peer = std::string("OpenCV program, ") + (e.goal > 0 ? "bilateralFilter 15" : "the same calls");
    if (e.goal > 0) {
      char text[32];
      std::snprintf(text, sizeof text, ">= %.1fx peer", e.goal);
      row.goal = text;
      row.met = ok && row.peerMs >= e.goal * row.oursMs;
    }
    table.Add(row);
  }
}

}  // namespace bench
