#pragma once
// Every effect of the program, one row each: the "Filter:" list, the
// window's buttons, orlena-fx, the benchmarks and the tests all read this
// table, so an effect and its settings are declared in one place.
#include <opencv2/core.hpp>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fx {

// A whole-number setting with its range and default.
struct IntSetting {
  const char* name;  // as a user reads it
  const char* flag;  // on the command line; nullptr when it is fixed there
  int min;
  int max;
  int byDefault;
  constexpr bool Accepts(int value) const { return value >= min && value <= max; }
};

// The brush size of "Oil Paint": the window's slider and --brush.
inline constexpr IntSetting kBrushSize = {"brush size", "--brush", 1, 8, 1};
// The side of a mosaic cell in pixels, and the brush's half-width.
inline constexpr IntSetting kMosaicCell = {"mosaic cell", nullptr, 20, 20, 20};

// An effect that cannot run on this photo for a reason the user can mend
// (no face in it, say); what() is the message for the user.
class EffectRefused : public std::runtime_error {
 public:
  explicit EffectRefused(const std::string& message, std::string photo = std::string())
      : std::runtime_error(message), m_photo(std::move(photo)) {}
  // The file that does not suit, when it is not the photo given to the effect.
  const std::string& Photo() const { return m_photo; }

 private:
  std::string m_photo;
};

// What an effect may be given besides the photo.
struct EffectArgs {
  int brush = kBrushSize.byDefault;
  std::string donor;               // the face swap's second photo
  std::ostream* progress = nullptr;  // the face swap's progress lines; none when null
};

// What the window reads for an effect: filters and oil painting start again
// from the photo as it was opened (the filter base); the others change the
// picture as it is now.
enum class EffectInput { FilterBase, Working };

struct Effect {
  const char* listItem;  // text in the "Filter:" list; nullptr for effects with a button of their own
  const char* cliName;   // as typed after orlena-fx
  const char* summary;   // one line for orlena-fx --help
  EffectInput input;
  // Returns a new image and leaves `photo` alone. Throws EffectRefused when
  // the photo does not suit it; other exceptions are failures.
  cv::Mat (*run)(const cv::Mat& photo, const EffectArgs& args);
  const IntSetting* setting = nullptr;  // the one setting it takes, if any
  bool needsDonor = false;
};

// The face swap brings dlib and the landmark model with it, so each program
// says how to reach it: the window links it (face_swap_effect.h), orlena-fx
// opens it as a module only when it is asked for. Until then its row throws.
using FaceSwapFunction = cv::Mat (*)(const cv::Mat& photo, const EffectArgs& args);
void UseFaceSwap(FaceSwapFunction swap);

// In the order orlena-fx lists them; the filters among them in list order.
const std::vector<Effect>& Effects();

// The row typed as `cliName`; nullptr when there is none.
const Effect* FindEffect(const std::string& cliName);

// The rows of the "Filter:" list after its first item, "None", in list order.
const std::vector<const Effect*>& FilterListEffects();

// The text of the "Filter:" list's first item, which gives the filter base back.
extern const char* const kNoFilterItem;

}  // namespace fx
