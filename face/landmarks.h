#pragma once
// Finding one face and its landmark points with dlib.
#include <string>
#include <vector>

#include <dlib/array2d.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_processing/shape_predictor.h>
#include <opencv2/core.hpp>

#include "face/landmark_model.h"

namespace face {

// The running executable's folder, as ProgramFolder() finds it.
std::string GetProgramDirectory();

// GetProgramDirectory() + "/shape_predictor_68_face_landmarks.dat".
extern const char kLandmarkModelFileName[];
std::string LandmarkModelPath();

// Gray search image of an 8-bit three-channel image: the truncated mean of
// each pixel's three bytes. Throws std::invalid_argument for any other type
// (dlib would raise a fatal error that aborts the program the second time).
void GraySearchImage(const cv::Mat& bgr, dlib::array2d<unsigned char>& gray);

// Gray search image of a photo file, read as the face swap reads its second
// photo (in colour, orientation ignored). Throws std::runtime_error naming
// the file and the reason.
void LoadGraySearchImage(const std::string& path, dlib::array2d<unsigned char>& gray);

// Appends the landmark points of the most confident face in `image` to
// `points`, unclipped, in the model's part order, and returns 0; returns -1
// and leaves `points` alone when there is no face. Builds its own face
// detector, which alone takes about 0.3 s.
int FindFaceLandmarks(const dlib::array2d<unsigned char>& image,
                      const dlib::shape_predictor& predictor,
                      std::vector<cv::Point2f>& points);

// The same search with a detector the caller keeps; gives the same points.
// In an image of more than 4096 x 3072 pixels the face is found on a copy
// shrunk to about that size (the detector's memory and time grow with the
// pixels) and its landmarks are placed on the image itself.
int FindFaceLandmarks(const dlib::array2d<unsigned char>& image,
                      const dlib::shape_predictor& predictor,
                      std::vector<cv::Point2f>& points,
                      dlib::frontal_face_detector& detector);

// Whether FindFaceLandmarks searches `photo` on shrunk copies of it: one
// of more than 4096 x 3072 pixels.
bool SearchedOnShrunkCopies(cv::Size photo);

// The landmarks of the most confident face of an 8-bit three-channel photo,
// as FindFaceLandmarks gives them for its grey search image. A photo
// searched on shrunk copies is searched first on copies of about 800 x 600
// and 1600 x 1200 pixels, made from the colour photo, and only when no face
// is found there as FindFaceLandmarks searches it; the points are placed on the photo
// itself from a grey copy of the face and its surroundings. No grey copy of
// the whole large photo is made then, and the scan takes a tenth of the
// time; the face found can be another one than the larger copy would rank
// first.
int FindFaceLandmarksInPhoto(const cv::Mat& bgr, const dlib::shape_predictor& predictor,
                             std::vector<cv::Point2f>& points, dlib::frontal_face_detector& detector);

// This thread's face detector: the one StartPreparingFaceSwap built, for the
// first thread that asks, or one built on first use. A detector holds no
// result between searches, so reusing it changes nothing but the time.
dlib::frontal_face_detector& ThreadFaceDetector();

}  // namespace face
