#include "face/landmarks.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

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
  // dlib's own colour-to-grey assignment, the truncated mean of the three
  // bytes (their order does not matter), written straight into the grey
  // image: going through dlib's colour image would copy the photo once more.
  gray.set_size(bgr.rows, bgr.cols);
  for (int y = 0; y < bgr.rows; ++y) {
    const uchar* in = bgr.ptr<uchar>(y);
    unsigned char* out = &gray[y][0];
    for (int x = 0; x < bgr.cols; ++x, in += 3)
      out[x] = static_cast<unsigned char>((static_cast<unsigned>(in[0]) + in[1] + in[2]) / 3);
  }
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

namespace {

// The largest search image the detector scans as it is. Its features for
// every scale of a photo come to about six bytes a pixel at once, and the
// scan's time grows with them: a 108-megapixel photo took 1.9 GB and over a
// minute. Beyond this size the faces are found on a copy of about this size
// and their landmarks placed on the photo itself; a face the detector can
// find there (80 pixels across) is 240 pixels across in such a photo.
constexpr double kLargestScannedPixels = 4096.0 * 3072.0;

// The faces of a search image larger than the largest scanned, in its own
// coordinates, found on a copy shrunk by area averaging.
std::vector<dlib::rectangle> FacesOnShrunkCopy(const dlib::array2d<unsigned char>& image,
                                               dlib::frontal_face_detector& detector, double factor) {
  dlib::array2d<unsigned char> small(std::max(1L, std::lround(image.nr() / factor)),
                                     std::max(1L, std::lround(image.nc() / factor)));
  const cv::Mat from(static_cast<int>(image.nr()), static_cast<int>(image.nc()), CV_8UC1,
                     const_cast<unsigned char*>(&image[0][0]), static_cast<size_t>(image.width_step()));
  cv::Mat to(static_cast<int>(small.nr()), static_cast<int>(small.nc()), CV_8UC1, &small[0][0],
             static_cast<size_t>(small.width_step()));
  cv::resize(from, to, to.size(), 0, 0, cv::INTER_AREA);
  const double sx = static_cast<double>(image.nc()) / small.nc(), sy = static_cast<double>(image.nr()) / small.nr();
  std::vector<dlib::rectangle> faces;
  // A detector keeps the features of its last scan, here tens of
  // megabytes; a copy's go with it, before the blend needs the memory.
  dlib::frontal_face_detector scanner = detector;
  for (const dlib::rectangle& r : scanner(small))
    faces.push_back(dlib::rectangle(std::lround(r.left() * sx), std::lround(r.top() * sy),
                                    std::lround((r.right() + 1) * sx) - 1, std::lround((r.bottom() + 1) * sy) - 1));
  return faces;
}

// The copies a photo beyond the largest scanned is searched on first, in
// turn: a face the detector finds on the first (80 pixels across) is 1200
// pixels across in a 12000-pixel-wide photo, and its scan takes 30 ms, not
// the larger copy's 700. The detector finds a face near the smallest size
// it knows only now and then, so a face missed on one copy is looked for
// on the next, and on the largest copy as before when none finds one.
constexpr double kQuickScanPixels[] = {800.0 * 600.0, 1600.0 * 1200.0};

// The grey search image of `bgr` shrunk by `factor`, through the colour
// photo shrunk by area averaging: no grey copy of the whole photo is made.
void ShrunkGraySearchImage(const cv::Mat& bgr, double factor, dlib::array2d<unsigned char>& gray) {
  cv::Mat small;
  cv::resize(bgr, small, cv::Size(std::max(1, static_cast<int>(std::lround(bgr.cols / factor))),
                                  std::max(1, static_cast<int>(std::lround(bgr.rows / factor)))),
             0, 0, cv::INTER_AREA);
  GraySearchImage(small, gray);
}

}  // namespace

bool SearchedOnShrunkCopies(cv::Size photo) {
  return static_cast<double>(photo.width) * photo.height > kLargestScannedPixels;
}

int FindFaceLandmarksInPhoto(const cv::Mat& bgr, const dlib::shape_predictor& predictor,
                             std::vector<cv::Point2f>& points, dlib::frontal_face_detector& detector) {
  if (!SearchedOnShrunkCopies(bgr.size())) {
    dlib::array2d<unsigned char> gray;
    GraySearchImage(bgr, gray);
    return FindFaceLandmarks(gray, predictor, points, detector);
  }
  std::vector<dlib::rectangle> faces;
  // A detector keeps the features of its last scan; a copy's go with it.
  dlib::frontal_face_detector scanner = detector;
  for (const double pixels : kQuickScanPixels) {
    dlib::array2d<unsigned char> small;
    ShrunkGraySearchImage(bgr, std::sqrt(static_cast<double>(bgr.cols) * bgr.rows / pixels), small);
    faces = scanner(small);
    const double sx = static_cast<double>(bgr.cols) / small.nc(), sy = static_cast<double>(bgr.rows) / small.nr();
    for (dlib::rectangle& r : faces)
      r = dlib::rectangle(std::lround(r.left() * sx), std::lround(r.top() * sy), std::lround((r.right() + 1) * sx) - 1,
                          std::lround((r.bottom() + 1) * sy) - 1);
    if (!faces.empty()) break;
  }
  if (faces.empty()) {
    // Too small a face for the quick copies: the search as it was.
    dlib::array2d<unsigned char> gray;
    GraySearchImage(bgr, gray);
    return FindFaceLandmarks(gray, predictor, points, detector);
  }
  // The landmarks are placed on the photo itself, from a grey copy of the
  // face with a face's width and height around it: the model reads pixels
  // near the shape it fits, well inside that; where the copy meets the
  // photo's edge, both read zero beyond it.
  const dlib::rectangle& found = faces.front();
  const cv::Rect face(static_cast<int>(found.left()), static_cast<int>(found.top()), static_cast<int>(found.width()),
                      static_cast<int>(found.height()));
  const cv::Rect around =
      cv::Rect(face.x - face.width, face.y - face.height, 3 * face.width, 3 * face.height) & cv::Rect({}, bgr.size());
  dlib::array2d<unsigned char> gray;
  GraySearchImage(bgr(around), gray);
  const dlib::full_object_detection shape =
      predictor(gray, dlib::translate_rect(found, dlib::point(-around.x, -around.y)));
  for (unsigned long i = 0; i < shape.num_parts(); ++i) {
    const dlib::point& part = shape.part(i);
    points.push_back(cv::Point2f(static_cast<float>(part.x() + around.x), static_cast<float>(part.y() + around.y)));
  }
  return 0;
}

int FindFaceLandmarks(const dlib::array2d<unsigned char>& image,
                      const dlib::shape_predictor& predictor,
                      std::vector<cv::Point2f>& points,
                      dlib::frontal_face_detector& detector) {
  const double pixels = static_cast<double>(image.nr()) * image.nc();
  const std::vector<dlib::rectangle> faces = pixels > kLargestScannedPixels
                                                 ? FacesOnShrunkCopy(image, detector, std::sqrt(pixels / kLargestScannedPixels))
                                                 : detector(image);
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
