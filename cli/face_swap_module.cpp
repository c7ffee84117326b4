// The face swap of orlena-fx, and the face search of "Skin only", in a
// module of their own: dlib, BLAS, LAPACK and X11 come with them, and
// loading them costs every start of orlena-fx a few milliseconds, so only a
// run that finds faces opens it (face_swap_loader.cpp).
// Nothing is thrown across the boundary.
#include <string>

#include "effect_table/face_landmarks_effect.h"
#include "effect_table/face_swap_effect.h"
#include "face/landmark_model.h"
#include "face/landmarks.h"

namespace {

// Runs `work`, turning what it throws into the module's return codes: 0
// when it went through; 1 when the photos do not suit, with what to tell
// the user in `message` and the file at fault in `culprit`, when asked for;
// 2 when it failed otherwise, `failed` being said when nothing better is.
template <typename Work>
int Reported(std::string* message, std::string* culprit, const char* failed, Work work) {
  try {
    work();
    return 0;
  } catch (const fx::EffectRefused& refused) {
    *message = refused.what();
    if (culprit) *culprit = refused.Photo();
    return 1;
  } catch (const std::exception& e) {
    *message = e.what();
  } catch (...) {
    *message = failed;
  }
  return 2;
}

}  // namespace

// 0 with the result in `image`; 1 when the photos do not suit, with what to
// tell the user in `message` and the file at fault in `culprit` (empty for
// the photo itself); 2 when the swap failed otherwise.
extern "C" __attribute__((visibility("default"))) int orlena_fx_face_swap(const cv::Mat* photo,
                                                                        const std::string* donor, cv::Mat* image,
                                                                        std::string* message, std::string* culprit) {
  return Reported(message, culprit, "the face swap failed", [&] {
    fx::EffectArgs args;
    args.donor = *donor;
    *image = fx::SwapFaceEffect(*photo, args);
  });
}

// 0 with the most confident face's landmarks in `landmarks`; 1 when the
// photo has no face, with what to tell the user in `message`; 2 when the
// search failed otherwise.
extern "C" __attribute__((visibility("default"))) int orlena_fx_face_landmarks(const cv::Mat* photo,
                                                                             std::vector<cv::Point2f>* landmarks,
                                                                             std::string* message) {
  return Reported(message, nullptr, "the search for a face failed",
                  [&] { *landmarks = fx::LandmarksOrRefusal(*photo); });
}

// Loads the landmark model and builds the detector in the background, so
// that they are ready (about half a second) by the time the photo is read.
extern "C" __attribute__((visibility("default"))) void orlena_fx_prepare_face_swap() {
  try {
    face::StartPreparingFaceSwap(face::LandmarkModelPath());
  } catch (...) {
    // The swap loads them itself and reports what fails.
  }
}
