// Whole processes on one photo file: orlena-fx against the nearest one-click
// equivalents of ImageMagick's convert, start-up, decode and encode included.
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/rows.h"
#include "bench/timing.h"

namespace bench {
namespace {

struct Pair {
  std::vector<std::string> ours;  // orlena-fx arguments before IN OUT
  std::vector<std::string> peer;  // convert operators between IN and OUT
};

const std::vector<Pair>& Pairs() {
  static const std::vector<Pair> pairs = {
      {{"oil", "--brush", "8"}, {"-paint", "8"}},
      {{"nostalgic"}, {"-sepia-tone", "80%"}},
      {{"relief"}, {"-emboss", "1"}},
      {{"sketch"}, {"-sketch", "0x10+120"}},
      {{"magic-mirror"}, {"-implode", "-0.5"}},
      {{"mosaic"}, {"-scale", "5%", "-scale", "2000%"}},
  };
  return pairs;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

}  // namespace

void AddCommandLineRows(const std::string& orlenaFx, const std::string& convert,
                        const std::vector<std::pair<std::string, std::string>>& photoFiles,
                        const std::string& tempDir, Table& table) {
  constexpr int kRuns = 5;  // more for short processes (PairedProcessMedianMs)
  constexpr int kStartRuns = 15;  // start-up alone is short and noisy
  const std::string ourOut = tempDir + "/orlena-fx-out.jpg";
  const std::string peerOut = tempDir + "/convert-out.jpg";
  // Start-up bounds every row below: loading the program and its libraries
  // (up to its first output, which --help and -version give at once), then
  // the same with its exit.
  Row toMain{"orlena-fx --help, to first output", "process"};
  std::tie(toMain.oursMs, toMain.peerMs) =
      PairedProcessMedianMs({orlenaFx, "--help"}, {convert, "-version"}, kStartRuns, true);
  toMain.peer = "convert -version, to first output";
  table.Add(toMain);
  Row start{"orlena-fx --help (start-up and exit)", "process"};
  std::tie(start.oursMs, start.peerMs) = PairedProcessMedianMs({orlenaFx, "--help"}, {convert, "-version"}, kStartRuns);
  start.peer = "convert -version";
  start.goal = "<= 1.5x peer";
  start.met = start.oursMs >= 0 && (start.peerMs < 0 || start.oursMs <= 1.5 * start.peerMs);
  table.Add(start);

  for (const auto& [size, photoFile] : photoFiles) {
    for (const Pair& pair : Pairs()) {
      std::vector<std::string> ours{orlenaFx};
      ours.insert(ours.end(), pair.ours.begin(), pair.ours.end());
      ours.insert(ours.end(), {photoFile, ourOut});
      std::vector<std::string> peer{convert, photoFile};
      peer.insert(peer.end(), pair.peer.begin(), pair.peer.end());
      peer.push_back(peerOut);

      Row row{"orlena-fx " + Joined(pair.ours), "process, " + size + " JPEG"};
      std::tie(row.oursMs, row.peerMs) = PairedProcessMedianMs(ours, peer, kRuns);
      row.peer = "convert " + Joined(pair.peer);
      row.goal = "< peer";
      row.met = row.oursMs >= 0 && (row.peerMs < 0 || row.oursMs < row.peerMs);
      if (row.oursMs < 0) table.Note("FAILED: " + Joined(ours));
      if (row.peerMs < 0) table.Note("FAILED: " + Joined(peer));
      table.Add(row);
    }
  }
}

}  // namespace bench
