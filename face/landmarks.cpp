#include "face/landmarks.h"

#include <stdexcept>

#include <dlib/opencv/cv_image.h>

#include "imageio/image_io.h"
#include "imageio/paths.h"

namespace face {

const char kLandmarkModelFileName[] = "shape_predictor_68_face_landmarks.dat";

std::string GetProgramDirectory() { return ProgramFolder(); }

std::string LandmarkModelPath() {
  return GetProgramDirectory() + "/" + kLandmarkModelFileName;
}

void GraySearchImage(const cv::Mat& bgr, dlib::array2d<unsigned char>& gray) {
  if (bgr.type() != CV_8UC3)
    throw std::invalid_argument("gray search image needs an 8-bit three-channel image");
  // The bytes are read as red, green, blue without reordering; the mean does
  // not care.
  const cv::Mat view = bgr;
  dlib::cv_image<dlib::rgb_pixel> wrapped(view);
  dlib::array2d<dlib::rgb_pixel> rgb;
  dlib::assign_image(rgb, wrapped);
  dlib::assign_image(gray, rgb);
}

void LoadGraySearchImage(const std::string& path, dlib::array2d<unsigned char>& gray) {
  std::vector<uchar> bytes;
  std::string why;
  cv::Mat photo;
  if (ReadPhotoFile(path, &bytes, &why))
    photo = DecodePhoto(bytes, &why, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
  if (photo.empty()) throw std::runtime_error("The photo \"" + path + "\" cannot be read: " + why + ".");
  GraySearchImage(photo, gray);
}

int FindFaceLandmarks(const dlib::array2d<unsigned char>& image,
                      const dlib::shape_predictor& predictor,
                      std::vector<cv::Point2f>& points) {
  dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
  return FindFaceLandmarks(image, predictor, points, detector);
}

dlib::frontal_face_detector& ThreadFaceDetector() {
  // The first thread to ask takes the one built in the background, if any.
  thread_local std::unique_ptr<dlib::frontal_face_detector> detector;
  if (!detector) detector = TakePreparedFaceDetector();
  if (!detector) detector = std::make_unique<dlib::frontal_face_detector>(dlib::get_frontal_face_detector());
  return *detector;
}

int FindFaceLandmarks(const dlib::array2d<unsigned char>& image,
                      const dlib::shape_predictor& predictor,
                      std::vector<cv::Point2f>& points,
                      dlib::frontal_face_detector& detector) {
  const std::vector<dlib::rectangle> faces = detector(image);
  if (faces.empty()) return -1;
  // dlib lists faces by falling confidence: the first is the one we want.
  const dlib::full_object_detection shape = predictor(image, faces.front());
  for (unsigned long i = 0; i < shape.num_parts(); ++i) {
    const dlib::point& part = shape.part(i);
    points.push_back(cv::Point2f(static_cast<float>(part.x()), static_cast<float>(part.y())));
  }
  return 0;
}

}  // namespace face
