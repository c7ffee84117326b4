#include "effect_table/face_landmarks_effect.h"

#include <opencv2/imgproc.hpp>

#include "face/face_swap.h"
#include "face/landmark_model.h"
#include "face/landmarks.h"

namespace fx {

std::vector<cv::Point2f> LandmarksOrRefusal(const cv::Mat& photo) {
  if (photo.empty()) throw EffectRefused(face::kNoPhotoMessage);
  // The search reads colour; a grey photo is searched as its colour copy.
  cv::Mat colour = photo;
  if (photo.type() == CV_8UC1) cv::cvtColor(photo, colour, cv::COLOR_GRAY2BGR);
  const dlib::shape_predictor& model = face::LandmarkModel(face::LandmarkModelPath());
  std::vector<cv::Point2f> landmarks;
  if (face::FindFaceLandmarksInPhoto(colour, model, landmarks, face::ThreadFaceDetector()) != 0)
    throw EffectRefused(face::kNoFaceMessage);
  return landmarks;
}

}  // namespace fx
