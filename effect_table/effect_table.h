#pragma once
// Every effect of the program, one row each: the "Filter:" list, the
// window's buttons, orlena-fx, the benchmarks and the tests all read this
// table. A row points at its effect's settings, which are declared beside
// the effect in effects/, so each is said once.
#include <opencv2/core.hpp>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "effects/geometry.h"
#include "effects/int_setting.h"

namespace fx {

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

// The faces a face swap blended: kept with the window's step so that "Save"
// blends the same donor onto the same face again at the photo's size, from
// the donor as it was decoded then (its file may since have changed or gone).
struct SwapFaces {
  cv::Mat donor;                             // decoded, at its own size; shares its pixels
  std::vector<cv::Point2f> donorLandmarks;   // in the donor's pixels
  std::vector<cv::Point2f> targetLandmarks;  // in the pixels of the picture the swap ran on
  cv::Size targetSize;                       // that picture's size
};

// What an effect may be given besides the photo.
struct EffectArgs {
  // The settings given a value; the others take their default.
  std::map<const IntSetting*, int> settings;
  int Get(const IntSetting& setting) const {
    const auto given = settings.find(&setting);
    return given == settings.end() ? setting.byDefault : given->second;
  }
  void Set(const IntSetting& setting, int value) { settings[&setting] = value; }

  std::string donor;               // the face swap's second photo
  cv::Rect rect;                   // the crop's rectangle, in the pixels of the photo it is given
  std::ostream* progress = nullptr;  // the face swap's progress lines; none when null
  // The face swap's faces, when given: blended onto the photo (its face
  // found at targetSize, placed on the photo's size) without reading the
  // donor's file or searching for faces.
  std::shared_ptr<const SwapFaces> faces;
  // Where the face swap, when it searched, leaves the faces it blended; none when null.
  std::shared_ptr<const SwapFaces>* facesFound = nullptr;
};

// What an effect starts from: filters and oil painting start again from the
// photo as it was opened (the window's filter base); the others change the
// picture as it is now. "Save" replays the window's steps by it.
enum class EffectInput { FilterBase, Working };

// How an effect the window ran on the picture fitted to the screen is made
// at another size (the 100 % view, "Save", a larger window): effects that
// make each pixel from that pixel alone run on the picture at that size
// itself, giving what orlena-fx gives; effects whose settings are pixel
// distances (SettingUnit::kPixels) run there with those scaled as the
// picture is; the face swap is made again there from the faces its run in
// the window found (EffectArgs::faces), so that the donor's face keeps its
// own detail; the others are carried over from the fitted picture
// (fx::CarryEdit), whose look the user chose. The geometric rows (turns,
// the mirror, a crop) move pixels without changing them and may change the
// picture's size: made again on the photo at its own size, a crop's
// rectangle being in the photo's pixels.
enum class FullSize { Carried, RunOnPhoto, ScaledSettings, RemadeFromFaces, Geometric };

// The rows the window reaches by name; filters are reached through the list.
enum class EffectName { Unnamed, Smooth, SkinOnly, Oil, FaceSwap, RotateLeft, RotateRight, Flip, Crop };

// What a row gives for an 8-bit BGR photo.
enum class ResultKind { Colour, Grey, AsInput };

// The figures the full-size save tests hold a row to: the saved photo,
// scaled down to the preview, against the preview; and the worst 64 x 64
// tile of fine print, its contrast as a share of the photo's, where the
// edit keeps the print on screen at all.
struct SavedLookFloor {
  double lookDb = 32.0;
  std::optional<double> printContrast = 0.85;
};

// A row, written with designated initialisers so that a field added later
// takes its default in every row that does not name it.
struct Effect {
  const char* listItem;  // text in the "Filter:" list; nullptr for effects with a button of their own
  const char* cliName;   // as typed after orlena-fx; with cliSwitch, the row it varies
  const char* summary;   // one line for orlena-fx --help and its manual page
  EffectInput input;
  // Returns a new image and leaves `photo` alone. Throws EffectRefused when
  // the photo does not suit it; other exceptions are failures.
  cv::Mat (*run)(const cv::Mat& photo, const EffectArgs& args);
  std::vector<const IntSetting*> settings = {};  // declared beside the effect
  bool needsDonor = false;
  EffectName name = EffectName::Unnamed;
  FullSize fullSize = FullSize::Carried;
  bool needsRect = false;  // the crop: EffectArgs::rect
  // The switch that picks this row over the one of the same cliName
  // ("smooth --skin-only"); nullptr for a row of its own name.
  const char* cliSwitch = nullptr;
  // It finds faces with the landmark model, through a hook each program
  // sets (UseFaceSwap, UseLandmarkFinder); without it it cannot run.
  bool findsFaces = false;

  ResultKind result = ResultKind::Colour;
  // The literal form (effects/plain/) that `run` must match byte for byte,
  // with the same arguments; nullptr where the effect is library calls alone.
  cv::Mat (*plain)(const cv::Mat& photo, const EffectArgs& args) = nullptr;
  // Each pixel made from that pixel alone: every 8-bit colour is worth
  // running through it against its plain form.
  bool perPixel = false;
  // Picture kinds besides 8-bit BGR that it handles whole, each sample
  // alike; it refuses the others as the library's functions do.
  std::vector<int> alsoTakes = {};
  SavedLookFloor savedLook = {};
  // The benchmark's goal for it on the picture-area photo; 0 for none here
  // (the benchmark may judge it against library calls of its own).
  double benchGoalMs = 0;
  // What orlena-fx's manual page says of it, where more than its summary and
  // settings; the filters are described together there.
  std::string manual = {};
  // For a row run on the photo: how many pixels away each pixel it makes
  // reads the picture it is given, so that a part of the photo (the 100 %
  // view's) is made from that part grown by this much; kUnboundedReach
  // when only the whole photo gives its pixels (a position-dependent look,
  // or one not worked out), and the whole is rendered then.
  int reach = kUnboundedReach;
  static constexpr int kUnboundedReach = -1;
  // Its pixels are its own only on whole rows of the photo: the colour
  // conversion's vector code and its scalar end of a row round apart, so a
  // part is made of the photo's full width.
  bool wholeRows = false;
};

// The face swap and "Skin only" bring dlib and the landmark model with
// them, so each program says how to reach them: the window links them
// (face_swap_effect.h, face_landmarks_effect.h), orlena-fx opens them as a
// module only when one is asked for. Until then their rows throw.
using FaceSwapFunction = cv::Mat (*)(const cv::Mat& photo, const EffectArgs& args);
void UseFaceSwap(FaceSwapFunction swap);
// The landmarks of the most confident face of an 8-bit photo of one or
// three channels, in the model's part order; throws EffectRefused when it
// has none.
using LandmarkFinder = std::vector<cv::Point2f> (*)(const cv::Mat& photo);
void UseLandmarkFinder(LandmarkFinder find);

// In the order orlena-fx lists them; the filters among them in list order.
// A new filter is a function of effects/, its plain form and one row here:
// the "Filter:" list, orlena-fx with its options and help, the manual pages,
// the filter tests and the benchmark all take it from there.
const std::vector<Effect>& Effects();

// The row typed as `cliName` alone; nullptr when there is none.
const Effect* FindEffect(const std::string& cliName);
// The row typed as `cliName` with `cliSwitch`; nullptr when there is none.
const Effect* FindEffect(const std::string& cliName, const std::string& cliSwitch);

// The row of that name; every name but Unnamed has one.
const Effect& NamedEffect(EffectName name);

// The edit a FullSize::Geometric row makes with those arguments, whose
// mappings carry points across it; std::logic_error for any other row.
GeometryEdit GeometryOf(const Effect& row, const EffectArgs& args);

// The rows of the "Filter:" list after its first item, "None", in list order.
const std::vector<const Effect*>& FilterListEffects();

// The text of the "Filter:" list's first item, which gives the filter base back.
extern const char* const kNoFilterItem;

}  // namespace fx
