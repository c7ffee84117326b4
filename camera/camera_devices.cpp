/*
 * Turns a snapshot of video nodes and the command line's sources into the ordered list of cameras
 * to offer, and picks an entry from it. CameraChoices filters, merges and names the entries, and
 * gives each an identity string. FindCamera and DefaultCamera look entries up by that identity, so
 * a choice survives a reordering of the list while an index does not. LoopbackOutputs draws on the
 * same nodes but keeps output devices instead. Nothing here opens a device or holds state between
 * calls.
 */
#include "camera/camera_devices.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cctype>

namespace {

bool CapturesVideo(uint32_t capabilities) {
  return (capabilities & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
}

// Drivers that do not offer a grey-only node for their infrared sensor
// still name it: "IR Camera", "Integrated IR Camera", "Infrared".
bool NamedInfrared(const std::string& name) {
  std::string lower(name);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes of a non-ASCII name can be.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.find("infrared") != std::string::npos) return true;
  // "ir" counts only as a whole word, and a rejected match moves the search on by one. In "Air IR"
  // the match at 1 fails because "a" precedes it, then the one at 4 succeeds.
  for (std::size_t at = lower.find("ir"); at != std::string::npos; at = lower.find("ir", at + 1)) {
    const bool startsWord = at == 0 || !std::isalnum(static_cast<unsigned char>(lower[at - 1]));
    const bool endsWord = at + 2 == lower.size() || !std::isalnum(static_cast<unsigned char>(lower[at + 2]));
    if (startsWord && endsWord) return true;
  }
  return false;
}

}  // namespace

std::vector<CameraChoice> CameraChoices(const std::vector<std::string>& commandLine,
                                        const std::vector<VideoNode>& nodes) {
  std::vector<CameraChoice> choices;
  for (const std::string& source : commandLine) choices.push_back({source, source, "source:" + source});
  std::vector<CameraChoice> infrared, pipewire;
  // Only entries without a pipewireNode are compared, so a PipeWire camera never counts as its own
  // duplicate.
  auto listedPath = [&](const std::string& path) {
    if (std::find(commandLine.begin(), commandLine.end(), path) != commandLine.end()) return true;
    return std::any_of(nodes.begin(), nodes.end(), [&](const VideoNode& node) {
      return node.pipewireNode.empty() && node.path == path && CapturesVideo(node.capabilities);
    });
  };
  for (const VideoNode& node : nodes) {
    if (!node.pipewireNode.empty()) {
      // PipeWire offers the V4L2 cameras too: the node itself stays, known
      // by the identity remembered for it.
      if (!node.path.empty() && listedPath(node.path)) continue;
      CameraChoice choice{node.name.empty() ? node.pipewireNode : node.name, node.pipewireNode,
                          "pipewire:" + node.pipewireNode};
      choice.pipewire = true;
      choice.infrared = NamedInfrared(node.name);
      (choice.infrared ? infrared : pipewire).push_back(choice);
      continue;
    }
    if (!CapturesVideo(node.capabilities)) continue;
    if (std::find(commandLine.begin(), commandLine.end(), node.path) != commandLine.end()) continue;
    CameraChoice choice{node.name.empty() ? node.path : node.name, node.path,
                        node.identity.empty() ? node.path : node.identity, true,
                        node.greyOnly || NamedInfrared(node.name)};
    (choice.infrared ? infrared : choices).push_back(choice);
  }
  // Infrared entries of both kinds go in last, after the ordinary PipeWire ones.
  choices.insert(choices.end(), pipewire.begin(), pipewire.end());
  choices.insert(choices.end(), infrared.begin(), infrared.end());
  // Two cameras of one model carry one name: their devices tell them apart.
  std::vector<std::string> names;
  // Names are gathered before any is changed: with two called "Cam", renaming the first leaves the
  // count for the second at 2, so both get their source added.
  for (const CameraChoice& choice : choices)
    if (choice.device || choice.pipewire) names.push_back(choice.name);
  for (CameraChoice& choice : choices)
    if ((choice.device || choice.pipewire) && std::count(names.begin(), names.end(), choice.name) > 1)
      choice.name += " (" + choice.source + ")";
  return choices;
}

std::vector<VideoNode> LoopbackOutputs(const std::vector<VideoNode>& nodes) {
  std::vector<VideoNode> outputs;
  for (const VideoNode& node : nodes)
    if (node.pipewireNode.empty() && node.driver == "v4l2 loopback" &&
        (node.capabilities & (V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_VIDEO_OUTPUT_MPLANE)))
      outputs.push_back(node);
  return outputs;
}

// With duplicate identities the first entry wins.
int FindCamera(const std::vector<CameraChoice>& choices, const std::string& identity) {
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (choices[i].identity == identity) return static_cast<int>(i);
  return -1;
}

int DefaultCamera(const std::vector<CameraChoice>& choices, const std::string& remembered) {
  if (!remembered.empty()) {
    const int found = FindCamera(choices, remembered);
    if (found >= 0) return found;
  }
  // Command-line entries are never marked infrared, so the first of them is taken here.
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (!choices[i].infrared) return static_cast<int>(i);
  return choices.empty() ? -1 : 0;
}
