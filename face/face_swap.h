#pragma once
// Moving the face of a second photo onto the face of the working image.
#include <iostream>
#include <string>
#include <vector>

#include <dlib/array2d.h>
#include <dlib/image_processing/shape_predictor.h>
#include <opencv2/core.hpp>

#include "face/landmarks.h"
#include "face/triangle_warp.h"

namespace face {

extern const char kNoFaceMessage[];      // "Please open a photo which has a face!"
extern const char kNoPhotoMessage[];     // "Please Open an image file!"
extern const char kNeedsColourMessage[];

struct FaceSwapOutcome {
  enum Kind { Swapped, NoImageData, NoFace, Failed } kind;
  std::string message;  // what to show the user; empty for Swapped
  cv::Mat image;        // the blended result, only for Swapped
  bool donorAtFault = false;  // the second photo, not the working image, is what failed
  // On Swapped from SwapFaceFromFile: the donor as decoded and both faces'
  // landmarks, so that the same faces can be blended again (BlendDonorFace)
  // on the working image at another size. The donor shares its pixels.
  cv::Mat donorPhoto = {};
  std::vector<cv::Point2f> donorLandmarks = {}, targetLandmarks = {};
};

// One press of the face swap after the file dialog returned `donorPath`: the
// face of that photo is warped onto the face of `working` and blended in.
// `working` is only read; the caller replaces it with `image` on Swapped.
// Nothing is thrown: OpenCV's errors give Failed with their own text, dlib's
// give Failed with a message naming the file at fault. The donor is read by
// the photo reader, orientation ignored. A donor that is not a readable file,
// or not a JPEG, PNG, BMP, HEIC, AVIF, WebP or TIFF (nor dlib's DNG, which
// the landmark search once read itself), gives Failed; one of those that cannot be decoded gives
// NoImageData; both with a message naming the file and the reason. Two
// progress lines go to `out`. A photo (or donor) beyond 4096 x 3072 pixels
// is searched as FindFaceLandmarksInPhoto searches it, and a working image
// of that size is blended with CloneSolve::kLargeFace.
FaceSwapOutcome SwapFaceFromFile(const cv::Mat& working, const std::string& donorPath,
                                 const std::string& modelPath, std::ostream& out = std::cout);

// The part of the press after both images are read and the model is loaded:
// landmarks, warp and seamless clone. `working` must be 8-bit three-channel
// and `targetGray` its search image; `donorPhoto` is read in colour and
// `donorGray` is its search image. A face too close to the edge of its photo
// gives Failed with a message naming that photo (`donorName` for the donor).
// Nothing is thrown.
FaceSwapOutcome SwapLoadedFaces(const cv::Mat& working, const dlib::array2d<unsigned char>& targetGray,
                                const cv::Mat& donorPhoto, const dlib::array2d<unsigned char>& donorGray,
                                const dlib::shape_predictor& model,
                                const std::string& donorName = "the second photo");

// Where the seamless clone solves for the face's colours: on the face's
// bounding box, as orlena-fx and the window's swap do; or on a box a few
// pixels larger whose sides the library's Fourier transform takes quickly,
// for a large face (on the saved photo), where a side of the wrong length
// costs seconds. The larger box lets the colour correction fade out over
// a few more pixels; the face itself is the same.
// kLargeFace solves on the quick box with a solver of our own
// (SeamlessCloneInPlace), which holds a float per pixel and channel of the
// box instead of the library's 80 bytes a pixel and runs on every worker:
// for a face of megapixels, as orlena-fx meets in a photo beyond 4096 x 3072.
enum class CloneSolve { kOnTheFace, kQuick, kLargeFace };

// The blend of SwapLoadedFaces once both faces' landmarks are found (each
// in the model's part order): the donor's face warped onto the target's and
// cloned in seamlessly. Works on the faces' rectangles only, so neither
// photo's size costs more than the result. Nothing is thrown.
FaceSwapOutcome BlendDonorFace(const cv::Mat& working, const cv::Mat& donorPhoto,
                               const std::vector<cv::Point2f>& donorLandmarks,
                               const std::vector<cv::Point2f>& targetLandmarks,
                               const std::string& donorName = "the second photo",
                               CloneSolve solve = CloneSolve::kOnTheFace);

// Landmarks found on a picture of size `from` placed on the same picture
// resized to `to`, at whole pixels as the search gives them: pixel centres
// map onto pixel centres, as cv::resize maps them.
std::vector<cv::Point2f> LandmarksOnResized(const std::vector<cv::Point2f>& landmarks, cv::Size from, cv::Size to);

}  // namespace face
