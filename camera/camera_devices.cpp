/*
 * Merges the command line's sources and the system's video nodes into one ordered list, and finds
 * items in it by identity. CameraChoices builds the list afresh on each call; FindCamera and
 * DefaultCamera return positions that hold only for the list they were given. Identities are what
 * carry a choice over from one list to the next.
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
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.find("infrared") != std::string::npos) return true;
  // Only "ir" standing as a word counts: "IR Camera" matches at 0, while in "Air Camera" the "a"
  // before it rules it out and the search moves on.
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
  // The prefix keeps a typed "/dev/video2" distinct from a node whose identity falls back to that
  // same path.
  for (const std::string& source : commandLine) choices.push_back({source, source, "source:" + source});
  std::vector<CameraChoice> infrared;
  for (const VideoNode& node : nodes) {
    if (!CapturesVideo(node.capabilities)) continue;
    if (std::find(commandLine.begin(), commandLine.end(), node.path) != commandLine.end()) continue;
    CameraChoice choice{node.name.empty() ? node.path : node.name, node.path,
                        node.identity.empty() ? node.path : node.identity, true,
                        node.greyOnly || NamedInfrared(node.name)};
    (choice.infrared ? infrared : choices).push_back(choice);
  }
  choices.insert(choices.end(), infrared.begin(), infrared.end());
  // Two cameras of one model carry one name: their devices tell them apart.
  std::vector<std::string> names;
  // Names are copied before any is changed: counted in the list itself, the second of two equal
  // names would look unique once the first had its path added.
  for (const CameraChoice& choice : choices)
    if (choice.device) names.push_back(choice.name);
  for (CameraChoice& choice : choices)
    if (choice.device && std::count(names.begin(), names.end(), choice.name) > 1)
      choice.name += " (" + choice.source + ")";
  return choices;
}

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
  // Command-line sources are never marked infrared, so the first of them wins here.
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (!choices[i].infrared) return static_cast<int>(i);
  return choices.empty() ? -1 : 0;
}
