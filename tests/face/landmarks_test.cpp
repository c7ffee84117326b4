#include "face/landmarks.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#include <dlib/image_io.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "face_test_support.h"

namespace {

using face_test::DataPath;
using face_test::ModelPath;
using face_test::ReadPhoto;

TEST(ProgramDirectory, IsTheFolderOfTheRunningExecutableAndHoldsTheModel) {
  const std::string bin = std::filesystem::canonical(ORLENA_BIN_DIR).string();
  EXPECT_EQ(face::GetProgramDirectory(), bin);
  EXPECT_EQ(face::LandmarkModelPath(), bin + "/shape_predictor_68_face_landmarks.dat");
  EXPECT_TRUE(std::filesystem::exists(face::LandmarkModelPath()));
}

// Each gray value is the truncated mean of the three bytes, in any order.
struct GrayCase {
  cv::Vec3b bgr;
  unsigned char gray;
};
const GrayCase kGrayCases[] = {
    {{255, 255, 254}, 254}, {{0, 0, 2}, 0},     {{255, 255, 255}, 255},
    {{2, 0, 0}, 0},         {{3, 0, 0}, 1},     {{10, 20, 33}, 21},
};

cv::Mat GrayCaseImage() {
  cv::Mat image(2, 3, CV_8UC3);
  for (int i = 0; i < 6; ++i) image.at<cv::Vec3b>(i / 3, i % 3) = kGrayCases[i].bgr;
  return image;
}

void ExpectGrayCases(const dlib::array2d<unsigned char>& gray) {
  ASSERT_EQ(gray.nr(), 2);
  ASSERT_EQ(gray.nc(), 3);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(int(gray[i / 3][i % 3]), int(kGrayCases[i].gray)) << "pixel " << i;
}

TEST(GraySearchImage, OfAnImageInMemoryIsTheTruncatedMean) {
  dlib::array2d<unsigned char> gray;
  face::GraySearchImage(GrayCaseImage(), gray);
  ExpectGrayCases(gray);

  // A region of a larger image: rows are not contiguous.
  cv::Mat larger(6, 7, CV_8UC3, cv::Scalar(9, 9, 9));
  GrayCaseImage().copyTo(larger(cv::Rect(2, 3, 3, 2)));
  face::GraySearchImage(larger(cv::Rect(2, 3, 3, 2)), gray);
  ExpectGrayCases(gray);
}

TEST(GraySearchImage, OfAFileIsTheTruncatedMean) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("orlena-gray-" + std::to_string(getpid()) + ".png")).string();
  ASSERT_TRUE(cv::imwrite(path, GrayCaseImage()));
  dlib::array2d<unsigned char> gray;
  face::LoadGraySearchImage(path, gray);
  std::filesystem::remove(path);
  ExpectGrayCases(gray);
}

// The search image of a donor file used to come from dlib's own loader; for
// the photos people use (8-bit colour or grey JPEG, PNG and BMP) the photo
// reader gives the same one.
TEST(GraySearchImage, OfAFileIsWhatDlibsLoaderGave) {
  const std::string dir = std::filesystem::temp_directory_path().string();
  const cv::Mat mona = cv::imread(std::string(ORLENA_TEST_DATA) + "/mona.png", cv::IMREAD_COLOR);
  cv::Mat grey;
  cv::cvtColor(mona, grey, cv::COLOR_BGR2GRAY);
  std::vector<std::string> files = {std::string(ORLENA_TEST_DATA) + "/baboon.jpg",
                                    std::string(ORLENA_TEST_DATA) + "/astronaut.png"};
  std::vector<std::string> made;  // only these are removed: the test photos may lie below `dir` too
  for (const char* ext : {".bmp", ".jpg", ".png"}) {
    for (const cv::Mat* image : {&mona, static_cast<const cv::Mat*>(&grey)}) {
      made.push_back(dir + "/orlena-dlib-" + std::to_string(getpid()) + "-" + std::to_string(image->channels()) + ext);
      ASSERT_TRUE(cv::imwrite(made.back(), *image));
      files.push_back(made.back());
    }
  }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    dlib::array2d<unsigned char> ours, dlibs;
    face::LoadGraySearchImage(file, ours);
    dlib::load_image(dlibs, file);
    ASSERT_EQ(ours.nr(), dlibs.nr());
    ASSERT_EQ(ours.nc(), dlibs.nc());
    EXPECT_TRUE(std::equal(ours.begin(), ours.end(), dlibs.begin()));
  }
  for (const std::string& file : made) std::filesystem::remove(file);
}

TEST(GraySearchImage, RefusesAnythingButEightBitThreeChannels) {
  for (int type : {CV_8UC1, CV_8UC4, CV_32FC3, CV_16UC3}) {
    dlib::array2d<unsigned char> gray;
    EXPECT_THROW(face::GraySearchImage(cv::Mat(4, 4, type, cv::Scalar::all(0)), gray),
                 std::invalid_argument)
        << type;
  }
}

class FindFaceLandmarks : public ::testing::Test {
 protected:
  static dlib::array2d<unsigned char> Gray(const cv::Mat& image) {
    dlib::array2d<unsigned char> gray;
    face::GraySearchImage(image, gray);
    return gray;
  }
  const dlib::shape_predictor& model_ = face::LandmarkModel(ModelPath());
  const cv::Point2f sentinel_{-7.0f, -9.0f};
};

TEST_F(FindFaceLandmarks, NoFaceReturnsMinusOneAndLeavesThePointsAlone) {
  std::vector<cv::Point2f> points{sentinel_};
  EXPECT_EQ(face::FindFaceLandmarks(Gray(ReadPhoto("baboon.jpg")), model_, points), -1);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0], sentinel_);
}

TEST_F(FindFaceLandmarks, OfSeveralFacesAppendsTheFirstOnesPointsInPartOrder) {
  std::vector<cv::Point2f> points{sentinel_};
  ASSERT_EQ(face::FindFaceLandmarks(Gray(ReadPhoto("astronaut.png")), model_, points), 0);
  ASSERT_EQ(points.size(), 69u);
  EXPECT_EQ(points[0], sentinel_);

  // The portrait's face, detected at (179,83)-(266,170), not the other one.
  const cv::Rect around(179 - 15, 83 - 15, 87 + 30, 87 + 30);
  const cv::Rect box = cv::boundingRect(std::vector<cv::Point2f>(points.begin() + 1, points.end()));
  for (std::size_t i = 1; i < points.size(); ++i) {
    EXPECT_TRUE(around.contains(points[i])) << "part " << i - 1 << " at " << points[i];
    EXPECT_EQ(points[i].x, std::floor(points[i].x)) << "whole pixels";
  }
  EXPECT_GT(box.width, 60);
  EXPECT_GT(box.height, 60);
  // Part 0 starts the jaw on the image's left, part 16 ends it on the right,
  // part 8 is the chin.
  const cv::Point2f* parts = points.data() + 1;
  EXPECT_LT(parts[0].x, parts[16].x);
  EXPECT_GT(parts[8].y, parts[30].y);
}

TEST_F(FindFaceLandmarks, AFaceCutByTheBorderGivesPointsOutsideTheImage) {
  const cv::Mat astronaut = ReadPhoto("astronaut.png");
  const cv::Rect crops[] = {
      {190, 0, 322, 512},  // through the left cheek
      {0, 0, 512, 150},    // through the chin
      {0, 95, 512, 417},   // through the forehead
  };
  for (const cv::Rect& crop : crops) {
    const cv::Mat cut = astronaut(crop).clone();
    std::vector<cv::Point2f> points;
    ASSERT_EQ(face::FindFaceLandmarks(Gray(cut), model_, points), 0) << crop;
    ASSERT_EQ(points.size(), 68u);
    const bool anyOutside = std::any_of(points.begin(), points.end(), [&](const cv::Point2f& p) {
      return p.x < 0 || p.y < 0 || p.x >= cut.cols || p.y >= cut.rows;
    });
    EXPECT_TRUE(anyOutside) << crop;
  }
}

TEST_F(FindFaceLandmarks, AKeptDetectorFindsWhatAFreshOneFinds) {
  const cv::Mat astronaut = ReadPhoto("astronaut.png");
  const cv::Mat photos[] = {astronaut, ReadPhoto("mona.png"), ReadPhoto("baboon.jpg"),
                            astronaut(cv::Rect(190, 0, 322, 512)).clone(), astronaut};
  dlib::frontal_face_detector& kept = face::ThreadFaceDetector();
  for (const cv::Mat& photo : photos) {
    const dlib::array2d<unsigned char> gray = Gray(photo);
    std::vector<cv::Point2f> fresh, reused;
    EXPECT_EQ(face::FindFaceLandmarks(gray, model_, fresh),
              face::FindFaceLandmarks(gray, model_, reused, kept));
    EXPECT_EQ(fresh, reused);
  }
}

// A photo too large to scan as it is: the face is found on a shrunk copy and
// its landmarks placed on the photo, where they land on those of the same
// face scanned at its own size, enlarged.
TEST_F(FindFaceLandmarks, OfAPhotoTooLargeToScanAreThoseOfTheFaceEnlarged) {
  const cv::Mat astronaut = ReadPhoto("astronaut.png");
  std::vector<cv::Point2f> small;
  ASSERT_EQ(face::FindFaceLandmarks(Gray(astronaut), model_, small), 0);
  const double scale = 8.0;  // 4096 x 4096, above 4096 x 3072
  cv::Mat large;
  cv::resize(astronaut, large, cv::Size(), scale, scale, cv::INTER_CUBIC);
  std::vector<cv::Point2f> points;
  ASSERT_EQ(face::FindFaceLandmarks(Gray(large), model_, points), 0);
  ASSERT_EQ(points.size(), small.size());
  const double faceWidth = cv::boundingRect(small).width * scale;
  for (size_t i = 0; i < points.size(); ++i)
    EXPECT_LT(cv::norm(points[i] - small[i] * scale), 0.05 * faceWidth) << "landmark " << i;
}

// From the colour photo: a photo small enough to scan as it is gets the
// points of its grey search image, byte for byte; a large one, whose face
// the quick copies find, points near those of that search (its face's box
// comes from a smaller copy), with no grey copy of the whole photo.
TEST_F(FindFaceLandmarks, InAPhotoAreThoseOfItsSearchImageOrNearThem) {
  const cv::Mat astronaut = ReadPhoto("astronaut.png"), mona = ReadPhoto("mona.png");
  cv::Mat large;
  cv::resize(astronaut, large, cv::Size(), 8.0, 8.0, cv::INTER_CUBIC);  // 4096 x 4096
  const struct {
    const char* what;
    cv::Mat photo;
    double within;  // of the face's width; 0 for the same points
  } cases[] = {{"astronaut", astronaut, 0}, {"mona", mona, 0}, {"astronaut enlarged 8 times", large, 0.02}};
  dlib::frontal_face_detector& detector = face::ThreadFaceDetector();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<cv::Point2f> searched, inPhoto;
    ASSERT_EQ(face::FindFaceLandmarks(Gray(c.photo), model_, searched, detector), 0);
    ASSERT_EQ(face::FindFaceLandmarksInPhoto(c.photo, model_, inPhoto, detector), 0);
    ASSERT_EQ(inPhoto.size(), searched.size());
    if (c.within == 0) {
      EXPECT_EQ(inPhoto, searched);
      continue;
    }
    const double faceWidth = cv::boundingRect(searched).width;
    for (size_t i = 0; i < inPhoto.size(); ++i)
      EXPECT_LT(cv::norm(inPhoto[i] - searched[i]), c.within * faceWidth) << "landmark " << i;
  }
}

// A face too small for the quick copies of a large photo is looked for as
// before, and found where it was.
TEST_F(FindFaceLandmarks, InALargePhotoWithASmallFaceAreThoseOfTheSearchAsBefore) {
  cv::Mat portrait;
  cv::resize(ReadPhoto("astronaut.png"), portrait, cv::Size(), 1.25, 1.25, cv::INTER_CUBIC);
  cv::Mat photo(3200, 4800, CV_8UC3, cv::Scalar(90, 110, 120));  // above 4096 x 3072
  portrait.copyTo(photo(cv::Rect(2900, 1500, portrait.cols, portrait.rows)));
  dlib::frontal_face_detector& detector = face::ThreadFaceDetector();
  std::vector<cv::Point2f> searched, inPhoto;
  ASSERT_EQ(face::FindFaceLandmarks(Gray(photo), model_, searched, detector), 0);
  ASSERT_EQ(face::FindFaceLandmarksInPhoto(photo, model_, inPhoto, detector), 0);
  EXPECT_EQ(inPhoto, searched);
}

}  // namespace
