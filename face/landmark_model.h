#pragma once
// The 68-point landmark model, kept loaded while its file stays the same.
#include <memory>
#include <stdexcept>
#include <string>

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_processing/shape_predictor.h>

namespace face {

// Raised when the model file is missing, unreadable or not a shape predictor;
// what() names the file and the folder it was looked for in.
class LandmarkModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Loading the model takes more than half a second, so the last one loaded is
// kept. Every call checks the file (path, device, inode, size, modification
// time, and those of a symlink at the path) and reloads it when any of them
// changed, so a replaced or removed file is noticed on the next call just as
// if it were read every time. The reference stays valid until a later call
// reloads or fails. Throws LandmarkModelError.
const dlib::shape_predictor& LandmarkModel(const std::string& path);

// How many times a model file has been read since the program started.
unsigned LandmarkModelLoads();

// Loads the model at `modelPath` into the cache above and builds a face
// detector, each in a background thread, and returns at once; only the first
// call starts anything. The first face swap then finds both ready; one that
// comes earlier waits for them (LandmarkModel waits for the load, and
// ThreadFaceDetector for the detector). A model that fails to load is
// reported by the swap's own LandmarkModel call.
void StartPreparingFaceSwap(const std::string& modelPath);

// True from StartPreparingFaceSwap until both threads are done.
bool FaceSwapPreparing();

// The detector that StartPreparingFaceSwap builds, handed out once: the
// first caller gets it, waiting while it is being built; later callers, and
// every caller when nothing was started, get null.
std::unique_ptr<dlib::frontal_face_detector> TakePreparedFaceDetector();

}  // namespace face
