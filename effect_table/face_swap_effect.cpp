/*
 * Adapts the face swap from a donor file to the effect signature, turning any outcome but Swapped
 * into EffectRefused.
 */
#include "effect_table/face_swap_effect.h"

#include "face/face_swap.h"

namespace fx {
namespace {

// Discards the progress lines when nobody asked for them.
class NullStream : public std::ostream {
 public:
  // A stream without a buffer starts in a bad state, so whatever is written to it is dropped.
  NullStream() : std::ostream(nullptr) {}
};

}  // namespace

cv::Mat SwapFaceEffect(const cv::Mat& photo, const EffectArgs& args) {
  NullStream quiet;
  face::FaceSwapOutcome outcome = face::SwapFaceFromFile(
      photo, args.donor, face::LandmarkModelPath(), args.progress ? *args.progress : quiet);
  if (outcome.kind != face::FaceSwapOutcome::Swapped)
    throw EffectRefused(outcome.message, outcome.donorAtFault ? args.donor : std::string());
  return outcome.image;
}

}  // namespace fx
