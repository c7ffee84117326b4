#pragma once
// The 68-point landmark model, kept loaded while its file stays the same.
#include <stdexcept>
#include <string>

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

}  // namespace face
