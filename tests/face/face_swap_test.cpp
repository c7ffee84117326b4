/*
 * Swaps faces between real portraits and checks the result pixel by pixel, and checks refused
 * swaps by their kind, message and printed text. The landmarks found here feed both BlendDonorFace
 * and the regions the checks are made over. WholeImageBlend rebuilds the blend over the whole
 * photo, and the default solve has to match its bytes. The other solves are held to tolerances in
 * a chain: quick against the default, large-face against quick. Copying a cv::Mat shares its
 * pixels, so the tests of SwapFaceFromFile clone the working image first to see whether it was
 * written to.
 */
#include "face/face_swap.h"

#include <sstream>

#include <dlib/image_saver/image_saver.h>
#include <dlib/opencv/cv_image.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "face_test_support.h"

namespace {

using face_test::DataPath;
using face_test::ModelPath;
using face_test::ReadPhoto;
using face_test::SameBytes;
using face_test::WriteFile;

// Compared byte for byte with what the swap prints, so the spelling has to stay as it is. In the
// failure table it appears only in cases where the donor could be decoded.
const char kReadLine[] = "image readed by opencv\n";

// The landmarks of a photo's face, as the swap finds them.
std::vector<cv::Point2f> Landmarks(const cv::Mat& photo) {
  dlib::array2d<unsigned char> gray;
  face::GraySearchImage(photo, gray);
  std::vector<cv::Point2f> points;
  // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void. When
  // no face is found the points stay empty, which is why several callers check for that before
  // going on.
  EXPECT_EQ(face::FindFaceLandmarks(gray, face::LandmarkModel(ModelPath()), points), 0);
  return points;
}

// The convex hull of the working image's own landmarks, as the swap sees it.
std::vector<cv::Point> TargetHull(const cv::Mat& working) {
  std::vector<cv::Point2f> hull;
  cv::convexHull(Landmarks(working), hull);
  // The conversion to cv::Point rounds to the nearest pixel, as fillConvexPoly needs whole
  // coordinates.
  return std::vector<cv::Point>(hull.begin(), hull.end());
}

TEST(SwapFaceFromFile, BlendsTheDonorFaceIntoTheHullOnly) {
  // Both directions, so each photo is once the target and once the donor.
  const struct {
    const char* working;
    const char* donor;
  } cases[] = {{"astronaut.png", "mona.png"}, {"mona.png", "astronaut.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.working) + " <- " + c.donor);
    const cv::Mat working = ReadPhoto(c.working);
    // A deep copy: a const cv::Mat protects only its header, and the swap could still write to the
    // pixels it shares.
    const cv::Mat before = working.clone();
    std::ostringstream out;
    const face::FaceSwapOutcome outcome =
        face::SwapFaceFromFile(working, DataPath(c.donor), ModelPath(), out);
    // Stops the test here on failure, since the checks below read outcome.image.
    ASSERT_EQ(outcome.kind, face::FaceSwapOutcome::Swapped) << outcome.message;
    EXPECT_EQ(out.str(), kReadLine);
    EXPECT_TRUE(SameBytes(working, before)) << "working image written";
    ASSERT_EQ(outcome.image.size(), working.size());
    ASSERT_EQ(outcome.image.type(), CV_8UC3);

    const std::vector<cv::Point> hull = TargetHull(working);
    cv::Mat inside = cv::Mat::zeros(working.size(), CV_8UC1);
    cv::fillConvexPoly(inside, hull, cv::Scalar(255));
    // An empty kernel means 3x3, so three rounds take three pixels off the hull's edge. There the
    // blend meets the photo and may well equal it.
    cv::erode(inside, inside, cv::Mat(), cv::Point(-1, -1), 3);
    cv::Mat changed;
    // OpenCV evaluates this as an absolute difference, so darker pixels count as well as brighter
    // ones. The comparison gives 255 for a changed channel, and the grey conversion keeps even one
    // such channel above zero: blue alone gives about 0.114 * 255 = 29.
    cv::cvtColor(cv::abs(outcome.image - working) > 0, changed, cv::COLOR_BGR2GRAY);
    cv::Mat changedInside;
    cv::bitwise_and(changed > 0, inside, changedInside);
    // Four fifths are enough, because a blended pixel can come out with the very value it had. The
    // product is taken before the division, so whole numbers lose almost nothing.
    EXPECT_GT(cv::countNonZero(changedInside), cv::countNonZero(inside) * 8 / 10);

    cv::Mat far = cv::Mat::ones(working.size(), CV_8UC1);
    const cv::Rect box = cv::boundingRect(hull);
    // Clears the hull's box with three pixels to spare on each side: x 100 and width 80 become x
    // 97 and width 86. The intersection clips it to the photo, as a region reaching outside would
    // throw.
    far(cv::Rect(box.x - 3, box.y - 3, box.width + 6, box.height + 6) & cv::Rect({}, working.size())) = 0;
    cv::Mat changedFar;
    // The mask holds 1 here, not 255, so the bitwise AND sees only the lowest bit. Comparing with
    // 0 first turns any change into 255, whose lowest bit is set; a grey value of 76 would be
    // lost.
    cv::bitwise_and(changed > 0, far, changedFar);
    EXPECT_EQ(cv::countNonZero(changedFar), 0);
  }
}

// The blend as first written, over the whole photo: the reference for the
// one that works on the face's rectangle.
cv::Mat WholeImageBlend(const cv::Mat& target, const cv::Mat& donorPhoto, const std::vector<cv::Point2f>& donorPoints,
                        const std::vector<cv::Point2f>& targetPoints) {
  // The canvas takes the warped triangles, while the target stays untouched to serve as the
  // clone's destination at the end.
  cv::Mat canvas = target.clone();
  cv::Mat donor;
  donorPhoto.convertTo(donor, CV_32F, 1.0, 0.0);
  canvas.convertTo(canvas, CV_32F, 1.0, 0.0);
  std::vector<int> hullIndices;
  // Asks for indices instead of points, so that one index picks the same facial landmark in both
  // faces. The hull is the target's alone; the donor's points simply follow its order.
  cv::convexHull(targetPoints, hullIndices, false, false);
  std::vector<cv::Point2f> donorHull, targetHull;
  for (int i : hullIndices) {
    donorHull.push_back(donorPoints[i]);
    targetHull.push_back(targetPoints[i]);
  }
  std::vector<std::vector<int>> triangles;
  // Each triangle is three indices into targetHull, and they hold for donorHull too because both
  // lists were filled in step.
  face::TriangulateHull(targetHull, triangles, cv::Rect(0, 0, canvas.cols, canvas.rows));
  for (const std::vector<int>& t : triangles)
    face::PasteWarpedTriangle(donor, canvas, {donorHull[t[0]], donorHull[t[1]], donorHull[t[2]]},
                              {targetHull[t[0]], targetHull[t[1]], targetHull[t[2]]});
  std::vector<cv::Point> polygon;
  // Coordinates are cut to whole pixels here, not rounded. The mask's outline depends on it, and
  // so do the bytes compared.
  for (const cv::Point2f& p : targetHull) polygon.push_back(cv::Point(static_cast<int>(p.x), static_cast<int>(p.y)));
  // The depth of an 8-bit photo, used as a type, means one 8-bit channel, so only the first 255 of
  // the fill colour counts.
  cv::Mat mask = cv::Mat::zeros(target.rows, target.cols, target.depth());
  cv::fillConvexPoly(mask, polygon.data(), static_cast<int>(polygon.size()), cv::Scalar(255, 255, 255), cv::LINE_8, 0);
  const cv::Rect r = cv::boundingRect(targetHull);
  // seamlessClone centres the mask's bounding box on this point, so the centre of the hull's own
  // box keeps the face in place. Halves are dropped: x 10 and width 21 give 41 / 2 = 20.
  const cv::Point centre((2 * r.x + r.width) / 2, (2 * r.y + r.height) / 2);
  // Back to 8 bits, which the clone works on; the warping above was done in floating point.
  canvas.convertTo(canvas, CV_8UC3, 1.0, 0.0);
  cv::Mat output;
  cv::seamlessClone(canvas, target, mask, centre, output, cv::NORMAL_CLONE);
  return output;
}

TEST(BlendDonorFace, GivesTheBytesOfTheWholePhotosBlend) {
  const cv::Mat astronaut = ReadPhoto("astronaut.png"), mona = ReadPhoto("mona.png");
  const std::vector<cv::Point2f> astronautFace = Landmarks(astronaut);
  // Without landmarks the box below would be empty at the origin, and the crop starting one pixel
  // before it would throw.
  ASSERT_FALSE(astronautFace.empty());
  // Used to cut the third case so that it starts one pixel left of and above the face and runs to
  // the far edges. With face.x 180 in 512 columns it starts at 179 and is 512 - 180 + 1 = 333
  // wide, ending at 512.
  const cv::Rect face = cv::boundingRect(astronautFace);
  const struct {
    const char* what;
    cv::Mat working, donor;
  } cases[] = {
      {"astronaut <- mona", astronaut, mona},
      {"mona <- astronaut", mona, astronaut},
      // The face's rectangle runs into the photo's corner: less than the two
      // pixels to spare on the left and at the top.
      {"face one pixel from the corner", astronaut(cv::Rect(face.x - 1, face.y - 1, astronaut.cols - face.x + 1,
                                                            astronaut.rows - face.y + 1)).clone(), mona},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Searched anew in each working image, since the crop has its own coordinates.
    const std::vector<cv::Point2f> target = Landmarks(c.working), donor = Landmarks(c.donor);
    ASSERT_FALSE(target.empty());
    // Leaves the solve at its default, the one that owes the reference its exact bytes.
    const face::FaceSwapOutcome outcome = face::BlendDonorFace(c.working, c.donor, donor, target);
    ASSERT_EQ(outcome.kind, face::FaceSwapOutcome::Swapped) << outcome.message;
    EXPECT_TRUE(SameBytes(outcome.image, WholeImageBlend(c.working, c.donor, donor, target)));
  }
}

// The quick solve widens the clone's box to sides the Fourier transform
// likes: the face lands in the same place, with colours a level or two
// apart where the correction fades out, and nothing else of the photo changes.
TEST(BlendDonorFace, SolvedQuicklyIsTheSameFaceInTheSamePlace) {
  const cv::Mat astronaut = ReadPhoto("astronaut.png"), mona = ReadPhoto("mona.png");
  const struct {
    const char* what;
    cv::Mat working, donor;
  } cases[] = {{"astronaut <- mona", astronaut, mona}, {"mona <- astronaut", mona, astronaut}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<cv::Point2f> target = Landmarks(c.working), donor = Landmarks(c.donor);
    ASSERT_FALSE(target.empty());
    const face::FaceSwapOutcome onTheFace = face::BlendDonorFace(c.working, c.donor, donor, target);
    const face::FaceSwapOutcome quick =
        face::BlendDonorFace(c.working, c.donor, donor, target, "the donor", face::CloneSolve::kQuick);
    ASSERT_EQ(quick.kind, face::FaceSwapOutcome::Swapped) << quick.message;
    // 40 dB is a root mean square difference of 2.55 levels. It is averaged over the whole photo,
    // where unchanged pixels hide a small bad patch, so the next check also limits the largest
    // single difference.
    EXPECT_GE(cv::PSNR(quick.image, onTheFace.image), 40.0);
    EXPECT_LE(cv::norm(quick.image, onTheFace.image, cv::NORM_INF), 16.0);
    // Beyond a few pixels around the face, the photo as it was.
    cv::Mat far = cv::Mat::ones(c.working.size(), CV_8UC1);
    const cv::Rect box = cv::boundingRect(target);
    // Eight pixels to spare instead of the three allowed for the default solve, because the quick
    // one works on a wider box.
    far(cv::Rect(box.x - 8, box.y - 8, box.width + 16, box.height + 16) & cv::Rect({}, c.working.size())) = 0;
    cv::Mat changed;
    cv::cvtColor(quick.image != c.working, changed, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(cv::countNonZero(changed & far), 0);
  }
}

// The large face's solve is the quick box's, by our own solver: the same
// face in the same place as the library's clone of that box, a level apart
// at most, and the photo beyond the box as it was.
TEST(BlendDonorFace, SolvedForALargeFaceIsTheQuickBoxsClone) {
  const cv::Mat astronaut = ReadPhoto("astronaut.png"), mona = ReadPhoto("mona.png");
  const std::vector<cv::Point2f> target = Landmarks(astronaut), donor = Landmarks(mona);
  ASSERT_FALSE(target.empty());
  const face::FaceSwapOutcome quick =
      face::BlendDonorFace(astronaut, mona, donor, target, "the donor", face::CloneSolve::kQuick);
  const face::FaceSwapOutcome large =
      face::BlendDonorFace(astronaut, mona, donor, target, "the donor", face::CloneSolve::kLargeFace);
  ASSERT_EQ(large.kind, face::FaceSwapOutcome::Swapped) << large.message;
  EXPECT_LE(cv::norm(large.image, quick.image, cv::NORM_INF), 1.0);
  // 55 dB is a mean squared difference of about 0.21. With no value more than one level off, that
  // lets about a fifth of the channel values differ.
  EXPECT_GE(cv::PSNR(large.image, quick.image), 55.0);
  cv::Mat changed;
  cv::cvtColor(large.image != quick.image, changed, cv::COLOR_BGR2GRAY);
  const cv::Rect box = cv::boundingRect(target);
  // The two results may differ only near the face. This rectangle is not clipped, so the face has
  // to lie at least eight pixels inside the photo, or taking the region throws.
  changed(cv::Rect(box.x - 8, box.y - 8, box.width + 16, box.height + 16)) = 0;
  EXPECT_EQ(cv::countNonZero(changed), 0);
}

// JPEG bytes with an EXIF block that asks viewers to turn the picture a
// quarter right.
std::string WithQuarterTurnExif(const std::vector<uchar>& jpeg) {
  // The length of 34 counts its own two bytes and all that follow, but not the two marker bytes,
  // so the array is 36 bytes long; adding an entry means raising it. The TIFF offset of 8 is
  // counted from the first 'M' and leads to the entry count.
  const unsigned char exif[] = {
      0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0,            // APP1, length 34
      'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,                  // big-endian TIFF
      0x00, 0x01,                                                    // one entry
      0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x06, 0x00, 0x00,  // orientation 6
      0x00, 0x00, 0x00, 0x00};                                       // no next IFD
  // A JPEG has to begin with its two SOI bytes, so the block goes in right after them. The input
  // must hold at least those two.
  std::string bytes(jpeg.begin(), jpeg.begin() + 2);  // SOI
  // The size is given because the block contains zero bytes; taken as a C string it would end
  // after the marker.
  bytes.append(reinterpret_cast<const char*>(exif), sizeof exif);
  bytes.append(jpeg.begin() + 2, jpeg.end());
  return bytes;
}

// Provides Path(), with which the tests below name the files they write.
class SwapFaceFiles : public face_test::ScratchFolder {};

TEST_F(SwapFaceFiles, ADonorTurnedByExifIsTakenAsStored) {
  std::vector<uchar> jpeg;
  // Encoded once for both files, so they differ only in the EXIF block and their stored pixels are
  // identical.
  ASSERT_TRUE(cv::imencode(".jpg", ReadPhoto("mona.png"), jpeg));
  const std::string plain = Path("plain.jpg");
  const std::string turned = Path("turned.jpg");
  WriteFile(plain, std::string(jpeg.begin(), jpeg.end()));
  WriteFile(turned, WithQuarterTurnExif(jpeg));
  // imread obeys the orientation by default, so the 756 rows of the portrait become its columns.
  // If the block were ignored here, the comparison at the end would pass without testing anything.
  ASSERT_EQ(cv::imread(turned, cv::IMREAD_COLOR).cols, 756) << "fixture not seen as turned";

  const cv::Mat working = ReadPhoto("astronaut.png");
  std::ostringstream out;
  const face::FaceSwapOutcome a = face::SwapFaceFromFile(working, plain, ModelPath(), out);
  const face::FaceSwapOutcome b = face::SwapFaceFromFile(working, turned, ModelPath(), out);
  ASSERT_EQ(a.kind, face::FaceSwapOutcome::Swapped) << a.message;
  ASSERT_EQ(b.kind, face::FaceSwapOutcome::Swapped) << b.message;
  EXPECT_TRUE(SameBytes(a.image, b.image));
}

TEST_F(SwapFaceFiles, EveryFailureLeavesTheWorkingImageAsItWas) {
  const cv::Mat astronaut = ReadPhoto("astronaut.png");
  cv::Mat gray;
  // One working image with the wrong number of channels and, below, one with the wrong depth; both
  // must be refused with the same message.
  cv::cvtColor(astronaut, gray, cv::COLOR_BGR2GRAY);
  cv::Mat floating;
  astronaut.convertTo(floating, CV_32F);

  // Text under a photo's extension, so the refusal has to come from the content and not from the
  // name.
  WriteFile(Path("notes.jpg"), "these are notes, not a photo\n");
  // The smallest GIF: one transparent pixel.
  WriteFile(Path("pixel.gif"), std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                                           "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01"
                                           "\x00\x00\x02\x02\x44\x01\x00;", 43));
  // dlib's own lossless format: dlib reads it, OpenCV does not.
  dlib::array2d<dlib::rgb_pixel> rgb;
  const cv::Mat mona = ReadPhoto("mona.png");
  // cv_image only wraps the photo's memory; assign_image makes the copy that is saved.
  dlib::assign_image(rgb, dlib::cv_image<dlib::rgb_pixel>(mona));
  dlib::save_dng(rgb, Path("mona.dng"));
  // A donor face running off the photo's left edge.
  ASSERT_TRUE(cv::imwrite(Path("cut.png"), mona(cv::Rect(185, 0, 315, 756))));

  const std::string missingModelDir = Path("nowhere");
  const std::string missingModel = missingModelDir + "/shape_predictor_68_face_landmarks.dat";
  const std::string noFace = face::kNoFaceMessage;

  // The expected output shows how far a swap got. A missing model still prints the read line, so
  // the donor is read before the model is needed, while an unsuitable working image is refused
  // before anything is printed.
  const struct {
    const char* what;
    cv::Mat working;
    std::string donor;
    std::string model;
    face::FaceSwapOutcome::Kind kind;
    std::vector<std::string> words;  // all found in the message
    std::string out;
  } cases[] = {
      {"no working image", cv::Mat(), DataPath("mona.png"), ModelPath(),
       face::FaceSwapOutcome::Failed, {face::kNoPhotoMessage}, ""},
      {"model missing", astronaut, DataPath("mona.png"), missingModel,
       face::FaceSwapOutcome::Failed,
       {"\"shape_predictor_68_face_landmarks.dat\"", "not found in " + missingModelDir}, kReadLine},
      {"donor is text", astronaut, Path("notes.jpg"), ModelPath(), face::FaceSwapOutcome::Failed,
       {"\"" + Path("notes.jpg") + "\"", "not a photo"}, ""},
      {"donor is a GIF", astronaut, Path("pixel.gif"), ModelPath(), face::FaceSwapOutcome::Failed,
       {"\"" + Path("pixel.gif") + "\"", "GIF images cannot be opened"}, ""},
      {"donor missing", astronaut, Path("gone.png"), ModelPath(), face::FaceSwapOutcome::Failed,
       {"\"" + Path("gone.png") + "\"", "No such file or directory"}, ""},
      {"one-channel working image", gray, DataPath("mona.png"), ModelPath(),
       face::FaceSwapOutcome::Failed, {"Face swap needs a colour photo"}, ""},
      {"floating-point working image", floating, DataPath("mona.png"), ModelPath(),
       face::FaceSwapOutcome::Failed, {"Face swap needs a colour photo"}, ""},
      {"donor without face", astronaut, DataPath("baboon.jpg"), ModelPath(),
       face::FaceSwapOutcome::NoFace, {noFace}, kReadLine},
      {"working image without face", ReadPhoto("baboon.jpg"), DataPath("mona.png"), ModelPath(),
       face::FaceSwapOutcome::NoFace, {noFace}, kReadLine},
      {"donor OpenCV cannot decode", astronaut, Path("mona.dng"), ModelPath(),
       face::FaceSwapOutcome::NoImageData, {"\"" + Path("mona.dng") + "\"", "not a photo"}, "No image data \n"},
      {"donor face off the edge", astronaut, Path("cut.png"), ModelPath(),
       face::FaceSwapOutcome::Failed,
       {"The face in \"" + Path("cut.png") + "\" is too close to the edge of the photo to be swapped."}, kReadLine},
      {"working face off the edge", ReadPhoto("mona.png")(cv::Rect(185, 0, 315, 756)).clone(), DataPath("mona.png"),
       ModelPath(), face::FaceSwapOutcome::Failed,
       {"The face in the open photo is too close to the edge of the photo to be swapped."}, kReadLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const cv::Mat before = c.working.clone();
    // A fresh stream for each case, so the text compared below is that case's alone.
    std::ostringstream out;
    const face::FaceSwapOutcome outcome = face::SwapFaceFromFile(c.working, c.donor, c.model, out);
    EXPECT_EQ(outcome.kind, c.kind) << outcome.message;
    // The message is searched for pieces, leaving the wording around them free, and a missing
    // piece does not stop the others from being checked.
    for (const std::string& word : c.words)
      EXPECT_NE(outcome.message.find(word), std::string::npos) << outcome.message;
    if (c.words.empty()) {
      EXPECT_EQ(outcome.message, "");
    }
    EXPECT_EQ(out.str(), c.out);
    // Holds for each unsuccessful kind, NoFace and NoImageData as well as Failed: the outcome
    // carries no picture.
    EXPECT_TRUE(outcome.image.empty());
    EXPECT_TRUE(SameBytes(c.working, before));
  }
}

}  // namespace
