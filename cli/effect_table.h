#pragma once
// The effects that orlena-fx knows, one row each.
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace cli {

// Options an effect may take.
enum Option : unsigned {
  kBrush = 1u << 0,  // --brush N
  kDonor = 1u << 1,  // --donor PATH
};

// The brush sizes oil painting takes, as on the window's slider.
constexpr int kMinBrush = 1;
constexpr int kMaxBrush = 8;

// The option values given on the command line; only those in `given` are set.
struct EffectArgs {
  unsigned given = 0;
  int brush = 0;
  std::string donor;
};

struct Effect {
  const char* name;     // as typed on the command line
  const char* summary;  // one line for --help
  // Applies the effect to a photo (8-bit BGR) and returns the image to write.
  // Throws std::exception with a readable message when it cannot.
  cv::Mat (*run)(const cv::Mat& photo, const EffectArgs& args);
  unsigned accepts = 0;  // options it takes
  unsigned needs = 0;    // options it cannot run without
  // Checks option values before any file is touched; returns what is wrong
  // with them, or an empty string.
  std::string (*check)(const EffectArgs& args) = nullptr;
};

const std::vector<Effect>& Effects();
const Effect* FindEffect(const std::string& name);

}  // namespace cli
