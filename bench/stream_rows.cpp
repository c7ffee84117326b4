// The per-pixel filters from a JPEG to a JPEG as whole processes on a
// 108-megapixel photo, where nearly all of the work is decoding and
// encoding: orlena-fx streams them in bands, and libvips' `vips copy`,
// which streams too, is the anchor, writing the same JPEG (quality 95,
// 4:2:0). Each side's time and peak memory, in turns. The whole-photo way
// of the same command (--long-side at the photo's own size keeps it off
// the stream) shows what the stream saves; without vips it is the peer,
// and the rows then say how far ahead of it the stream is, with no goal.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/rows.h"
#include "bench/timing.h"

namespace bench {
namespace {

const char kVips[] = "/usr/bin/vips";  // bench/install-deps brings it (libvips-tools)

struct Run {
  std::vector<double> ms, mb;
  bool ok = true;
};

// One run under GNU time, which reports the peak resident memory of the
// process alone.
void RunOnce(const std::vector<std::string>& command, const std::string& tempDir, Run* into, bool keep) {
  const std::string report = tempDir + "/stream-peak.txt";
  std::vector<std::string> argv = {"/usr/bin/time", "-f", "%M", "-o", report};
  argv.insert(argv.end(), command.begin(), command.end());
  const double ms = ProcessMs(argv);
  double kb = -1.0;
  std::ifstream in(report);
  if (ms < 0 || !(in >> kb)) {
    into->ok = false;
    return;
  }
  if (!keep) return;
  into->ms.push_back(ms);
  into->mb.push_back(kb / 1024.0);
}

double Largest(const std::vector<double>& values) {
  return values.empty() ? -1.0 : *std::max_element(values.begin(), values.end());
}

}  // namespace

void AddStreamRows(const cv::Mat& fixture, const std::string& orlenaFx, const std::string& tempDir, Table& table) {
  const std::string in = tempDir + "/stream.jpg", out = tempDir + "/stream-out.jpg";
  cv::Mat photo;
  cv::resize(fixture, photo, cv::Size(12000, 9000), 0, 0, cv::INTER_CUBIC);
  // cv::imwrite's JPEG: quality 95, 4:2:0, as orlena-fx writes it.
  if (!cv::imwrite(in, photo)) {
    table.Note("Streaming rows left out: cannot write " + in);
    return;
  }
  photo.release();
  const bool vips = ::access(kVips, X_OK) == 0;
  if (!vips) table.Note("Streaming rows: no " + std::string(kVips) + " (bench/install-deps): the whole-photo way is the peer");
  const std::vector<std::string> vipsCopy = {kVips, "copy", in, out + "[Q=95,subsample-mode=on]"};

  for (const char* effect : {"dark", "nostalgic"}) {
    const std::vector<std::string> streamed = {orlenaFx, effect, in, out};
    const std::vector<std::string> whole = {orlenaFx, effect, in, out, "--long-side", "12000"};
    Run ours, peer, wholeWay;
    // In turns after a warm-up of each, so that a drift in the machine's
    // speed weighs on each alike.
    for (int turn = -1; turn < 7; ++turn) {
      RunOnce(streamed, tempDir, &ours, turn >= 0);
      if (vips) RunOnce(vipsCopy, tempDir, &peer, turn >= 0);
      if (turn < 3) RunOnce(whole, tempDir, &wholeWay, turn >= 0);
    }
    if (!ours.ok || !peer.ok || !wholeWay.ok) {
      table.Note(std::string("FAILED: a streaming run of orlena-fx ") + effect + " or of vips copy");
      continue;
    }
    char size[112], goal[96];
    if (vips) {
      std::snprintf(size, sizeof size, "process, 12000x9000 JPEG: %.0f MB peak, vips %.0f", Largest(ours.mb),
                    Largest(peer.mb));
    } else {
      std::snprintf(size, sizeof size, "process, 12000x9000 JPEG: %.0f MB peak", Largest(ours.mb));
    }
    Row row{std::string("orlena-fx ") + effect + ", JPEG to JPEG streamed", size};
    row.oursMs = Median(ours.ms);
    if (vips) {
      row.peer = "vips copy, Q=95 4:2:0";
      row.peerMs = Median(peer.ms);
      std::snprintf(goal, sizeof goal, ">= 1.00x peer, <= %.0f MB (2x vips)", 2 * Largest(peer.mb));
      row.goal = goal;
      row.met = row.peerMs >= row.oursMs && Largest(ours.mb) <= 2 * Largest(peer.mb);
    } else {
      row.peer = "the whole-photo way";
      row.peerMs = Median(wholeWay.ms);
    }
    table.Add(row);
    std::snprintf(size, sizeof size, "process, 12000x9000 JPEG: %.0f MB peak", Largest(wholeWay.mb));
    Row reference{std::string("orlena-fx ") + effect + ", the whole-photo way (--long-side 12000)", size};
    reference.oursMs = Median(wholeWay.ms);
    table.Add(reference);
  }
}

}  // namespace bench
