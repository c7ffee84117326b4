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

// 0 with the result in `image`; 1 when the photos do not suit, with what to
// tell the user in `message` and the file at fault in `culprit` (empty for
// the photo itself); 2 when the swap failed otherwise.
extern "C" __attribute__((visibility("default"))) int orlena_fx_face_swap(const cv::Mat* photo,
                                                                        const std::string* donor, cv::Mat* image,
                                                                        std::string* message, std::string* culprit) {
  try {
    fx::EffectArgs args;
    args.donor = *donor;
    *image = fx::SwapFaceEffect(*photo, args);
    return 0;
  } catch (const fx::EffectRefused& refused) {
    *message = refused.what();
    *culprit = refused.Photo();
    return 1;
  } catch (const std::exception& e) {
    *message = e.what();
  } catch (...) {
    *message = "the face swap failed";
  }
  return 2;
}

// 0 with the most confident face's landmarks in `landmarks`; 1 when the
// photo has no face, with what to tell the user in `message`; 2 when the
// search failed otherwise.
extern "C" __attribute__((visibility("default"))) int orlena_fx_face_landmarks(const cv::Mat* photo,
                                                                             std::vector<cv::Point2f>* landmarks,
                                                                             std::string* message) {
  try {
    *landmarks = fx::LandmarksOrRefusal(*photo);
    return 0;
  } catch (const fx::EffectRefused& refused) {
    *message = refused.what();
    return 1;
  } catch (const std::exception& e) {
    *message = e.what();
  } catch (...) {
    *message = "the search for a face failed";
  }
  return 2;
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
