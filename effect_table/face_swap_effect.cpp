#include "effect_table/face_swap_effect.h"

#include <memory>

#include "face/face_swap.h"

namespace fx {
namespace {

// Discards the progress lines when nobody asked for them.
class NullStream : public std::ostream {
 public:
  // A stream without a buffer starts in a bad state, so whatever is written to it is dropped.
  NullStream() : std::ostream(nullptr) {}
};

void RefuseUnlessSwapped(const face::FaceSwapOutcome& outcome, const EffectArgs& args) {
  if (outcome.kind != face::FaceSwapOutcome::Swapped)
    throw EffectRefused(outcome.message, outcome.donorAtFault ? args.donor : std::string());
}

// The faces found before, onto `photo`: the donor at its own resolution,
// the target's landmarks moved from the picture they were found on to the
// photo's size, so that the face placed is the one found there.
cv::Mat BlendFacesFound(const cv::Mat& photo, const SwapFaces& faces, const EffectArgs& args) {
  // At the size they were found on, the picture of that search again, byte for byte.
  const bool found = photo.size() == faces.targetSize;
  const std::vector<cv::Point2f> target =
      found ? faces.targetLandmarks : face::LandmarksOnResized(faces.targetLandmarks, faces.targetSize, photo.size());
  const face::FaceSwapOutcome outcome =
      face::BlendDonorFace(photo, faces.donor, faces.donorLandmarks, target, "the second photo",
                           found ? face::CloneSolve::kOnTheFace : face::CloneSolve::kQuick);
  RefuseUnlessSwapped(outcome, args);
  return outcome.image;
}

}  // namespace

cv::Mat SwapFaceEffect(const cv::Mat& photo, const EffectArgs& args) {
  if (args.faces) return BlendFacesFound(photo, *args.faces, args);
  NullStream quiet;
  face::FaceSwapOutcome outcome = face::SwapFaceFromFile(
      photo, args.donor, face::LandmarkModelPath(), args.progress ? *args.progress : quiet);
  RefuseUnlessSwapped(outcome, args);
  if (args.facesFound)
    *args.facesFound = std::make_shared<const SwapFaces>(SwapFaces{
        outcome.donorPhoto, std::move(outcome.donorLandmarks), std::move(outcome.targetLandmarks), photo.size()});
  return outcome.image;
}

}  // namespace fx
