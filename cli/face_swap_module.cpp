// The face swap of orlena-fx, in a module of its own: dlib, BLAS, LAPACK and
// X11 come with it, and loading them costs every start of orlena-fx a few
// milliseconds, so only a faceswap run opens it (see FaceSwap in
// effect_table.cpp). Nothing is thrown across the boundary.
#include <sstream>
#include <string>

#include "face/face_swap.h"

// 0 with the result in `image`; 1 with what to tell the user in `message`.
extern "C" __attribute__((visibility("default"))) int orlena_fx_face_swap(const cv::Mat* photo,
                                                                        const std::string* donor, cv::Mat* image,
                                                                        std::string* message) {
  try {
    std::ostringstream progress;  // the window's progress lines; not ours to print
    face::FaceSwapOutcome outcome = face::SwapFaceFromFile(*photo, *donor, face::LandmarkModelPath(), progress);
    if (outcome.kind == face::FaceSwapOutcome::Swapped) {
      *image = outcome.image;
      return 0;
    }
    *message = outcome.message;
  } catch (const std::exception& e) {
    *message = e.what();
  }
  return 1;
}
