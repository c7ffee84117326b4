#include "face/face_swap.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "face/poisson_clone.h"
#include "imageio/heif_format.h"
#include "imageio/image_io.h"

namespace face {

const char kNoFaceMessage[] = "Please open a photo which has a face!";
const char kNoPhotoMessage[] = "Please Open an image file!";
const char kNeedsColourMessage[] =
    "Face swap needs a colour photo; the current image is not 8-bit with three channels. "
    "Open the photo again or choose a colour filter first.";

namespace {

FaceSwapOutcome Outcome(FaceSwapOutcome::Kind kind, std::string message = std::string()) {
  return FaceSwapOutcome{kind, std::move(message), cv::Mat()};
}

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == ' ' || line.back() == '.')) line.pop_back();
  return line;
}

bool StartsWith(const std::vector<uchar>& bytes, const std::string& magic, std::size_t at = 0) {
  return bytes.size() >= at + magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                         [](char a, uchar b) { return static_cast<uchar>(a) == b; });
}

// What the donor dialog offers: JPEG, PNG and BMP (and DNG), which dlib's
// loader once read, and the HEIC, AVIF, WebP and TIFF photos that "Open"
// reads as well.
bool IsSearchableFormat(const std::vector<uchar>& bytes) {
  static const std::string kTiffIntel("II*\0", 4), kTiffMotorola("MM\0*", 4);
  return StartsWith(bytes, "\xFF\xD8\xFF") || StartsWith(bytes, "\x89PNG") || StartsWith(bytes, "BM") ||
         StartsWith(bytes, "DNG") || imageio::LooksLikeHeif(bytes) ||
         (StartsWith(bytes, "RIFF") && StartsWith(bytes, "WEBP", 8)) || StartsWith(bytes, kTiffIntel) ||
         StartsWith(bytes, kTiffMotorola);
}

// The landmarks' bounding box within the image, `margin` pixels from its
// edges. A face cut by the edge has landmarks outside the photo, where there
// are no pixels to warp from or to.
bool FitsInside(const std::vector<cv::Point2f>& hull, const cv::Mat& image, int margin) {
  const cv::Rect r = cv::boundingRect(hull);
  return r.x >= margin && r.y >= margin && r.x + r.width <= image.cols - margin &&
         r.y + r.height <= image.rows - margin;
}

std::string TooCloseToTheEdgeMessage(const std::string& whose) {
  return "The face in " + whose + " is too close to the edge of the photo to be swapped.";
}

std::string UnreadablePhotoMessage(const std::string& path, const std::string& reason) {
  const std::string why = FirstLine(reason);
  return "The photo \"" + path + "\" cannot be read: " + why + ".";
}

// The rectangle the clone solves on: the face's own, or with kQuick one a
// few pixels larger, as far as the photo allows, whose sides the library's
// Fourier transform takes quickly. Its sine transforms run over 2 (side - 1)
// samples, and a large prime factor there makes them many times slower: on
// a 4000 x 3000 photo the clone on a face of 724 x 717 pixels took 2 s, on
// the box of 730 x 721 around it 0.2 s. The box stays one pixel inside the
// photo, off the frame the clone clears.
cv::Rect CloneBox(const cv::Rect& face, cv::Size photo, CloneSolve solve) {
  if (solve == CloneSolve::kOnTheFace) return face;  // kQuick and kLargeFace grow it
  auto grow = [](int start, int length, int limit, int& outStart, int& outLength) {
    const int quick = cv::getOptimalDFTSize(length - 1) + 1;
    const int lo = std::max(1, start + length - quick), hi = std::min(start, limit - 1 - quick);
    if (lo > hi) return;
    outStart = std::clamp(start - (quick - length) / 2, lo, hi);
    outLength = quick;
  };
  cv::Rect box = face;
  grow(face.x, face.width, photo.width, box.x, box.width);
  grow(face.y, face.height, photo.height, box.y, box.height);
  return box;
}

}  // namespace

FaceSwapOutcome BlendDonorFace(const cv::Mat& working, const cv::Mat& donorPhoto,
                               const std::vector<cv::Point2f>& donorLandmarks,
                               const std::vector<cv::Point2f>& targetLandmarks, const std::string& donorName,
                               CloneSolve solve) {
  try {
    const cv::Mat target = working;  // shares the pixels; only read

    std::vector<int> hullIndices;
    cv::convexHull(targetLandmarks, hullIndices, false, false);
    std::vector<cv::Point2f> donorHull;
    std::vector<cv::Point2f> targetHull;
    for (int i : hullIndices) {
      donorHull.push_back(donorLandmarks[i]);
      targetHull.push_back(targetLandmarks[i]);
    }

    // The clone clears the outer pixel frame of its mask, so the target
    // face needs one pixel to spare.
    if (!FitsInside(donorHull, donorPhoto, 0))
      return Outcome(FaceSwapOutcome::Failed, TooCloseToTheEdgeMessage(donorName));
    if (!FitsInside(targetHull, target, 1))
      return Outcome(FaceSwapOutcome::Failed, TooCloseToTheEdgeMessage("the open photo"));

    // Only the face's own rectangle is warped into, masked and read by the
    // clone, so only that part of the photo is copied (as floats, 12 bytes a
    // pixel: the whole of a large photo would not fit beside it). The
    // landmarks are whole pixels, so moving them by the rectangle's corner
    // changes none of the warp's or the mask's arithmetic; the clone takes
    // the masked pixels' rectangle wherever it lies, with two pixels to
    // spare for the frame it clears.
    const cv::Rect face = cv::boundingRect(targetHull);
    const cv::Rect solved = CloneBox(face, target.size(), solve);
    const cv::Rect part = (solved + cv::Size(4, 4) - cv::Point(2, 2)) & cv::Rect(0, 0, target.cols, target.rows);
    const cv::Point2f corner(static_cast<float>(part.x), static_cast<float>(part.y));

    cv::Mat canvas;
    target(part).convertTo(canvas, CV_32F, 1.0, 0.0);
    // Of the donor, too, only the face's rectangle: every triangle lies in
    // it, and each is copied out by its own rectangle before it is warped,
    // so the same pixels are read. The donor's landmarks are whole pixels
    // as well.
    const cv::Rect donorFace = cv::boundingRect(donorHull);
    const cv::Point2f donorCorner(static_cast<float>(donorFace.x), static_cast<float>(donorFace.y));
    cv::Mat donor;
    donorPhoto(donorFace).convertTo(donor, CV_32F, 1.0, 0.0);

    std::vector<std::vector<int>> triangles;
    TriangulateHull(targetHull, triangles, cv::Rect(0, 0, target.cols, target.rows));
    for (const std::vector<int>& t : triangles) {
      const std::vector<cv::Point2f> from = {donorHull[t[0]] - donorCorner, donorHull[t[1]] - donorCorner,
                                             donorHull[t[2]] - donorCorner};
      const std::vector<cv::Point2f> to = {targetHull[t[0]] - corner, targetHull[t[1]] - corner,
                                           targetHull[t[2]] - corner};
      PasteWarpedTriangle(donor, canvas, from, to);
    }

    std::vector<cv::Point> polygon;
    for (const cv::Point2f& p : targetHull)
      polygon.push_back(cv::Point(static_cast<int>(p.x), static_cast<int>(p.y)) - part.tl());
    cv::Mat mask = cv::Mat::zeros(part.height, part.width, target.depth());
    cv::fillConvexPoly(mask, polygon.data(), static_cast<int>(polygon.size()),
                       cv::Scalar(255, 255, 255), cv::LINE_8, 0);
    if (solved != face) {
      // The clone solves on its mask's bounding box, and erodes the mask
      // before it takes the face's gradients: a masked pixel at two
      // opposite corners widens the box and adds nothing else.
      mask.at<uchar>(solved.tl() - part.tl()) = 255;
      mask.at<uchar>(solved.br() - cv::Point(1, 1) - part.tl()) = 255;
    }

    const cv::Point centre(solved.x + solved.width / 2, solved.y + solved.height / 2);
    donor.release();

    canvas.convertTo(canvas, CV_8UC3, 1.0, 0.0);
    cv::Mat output;
    if (solve == CloneSolve::kLargeFace) {
      output = target.clone();
      cv::Mat box = output(solved);
      const cv::Rect inPart = solved - part.tl();
      SeamlessCloneInPlace(canvas(inPart), mask(inPart), box);
    } else {
      cv::seamlessClone(canvas, target, mask, centre, output, cv::NORMAL_CLONE);
    }
    return FaceSwapOutcome{FaceSwapOutcome::Swapped, std::string(), output};
  } catch (const cv::Exception& e) {
    return Outcome(FaceSwapOutcome::Failed, e.what());
  } catch (const std::exception& e) {
    return Outcome(FaceSwapOutcome::Failed, std::string("Face swap failed: ") + FirstLine(e.what()) + ".");
  }
}

namespace {

// Both faces' landmarks, the donor's first; the outcome is Swapped when both
// were found.
FaceSwapOutcome FindBothFaces(const dlib::array2d<unsigned char>& targetGray,
                              const dlib::array2d<unsigned char>& donorGray, const dlib::shape_predictor& model,
                              std::vector<cv::Point2f>& donorLandmarks, std::vector<cv::Point2f>& targetLandmarks) {
  // Building a detector costs far more than a search; the kept one finds
  // the same faces.
  dlib::frontal_face_detector& detector = ThreadFaceDetector();
  if (FindFaceLandmarks(donorGray, model, donorLandmarks, detector) == -1) {
    FaceSwapOutcome outcome = Outcome(FaceSwapOutcome::NoFace, kNoFaceMessage);
    outcome.donorAtFault = true;
    return outcome;
  }
  if (FindFaceLandmarks(targetGray, model, targetLandmarks, detector) == -1)
    return Outcome(FaceSwapOutcome::NoFace, kNoFaceMessage);
  return Outcome(FaceSwapOutcome::Swapped);
}

}  // namespace

FaceSwapOutcome SwapLoadedFaces(const cv::Mat& working, const dlib::array2d<unsigned char>& targetGray,
                                const cv::Mat& donorPhoto, const dlib::array2d<unsigned char>& donorGray,
                                const dlib::shape_predictor& model, const std::string& donorName) {
  try {
    std::vector<cv::Point2f> donorLandmarks, targetLandmarks;
    FaceSwapOutcome found = FindBothFaces(targetGray, donorGray, model, donorLandmarks, targetLandmarks);
    if (found.kind != FaceSwapOutcome::Swapped) return found;
    return BlendDonorFace(working, donorPhoto, donorLandmarks, targetLandmarks, donorName);
  } catch (const std::exception& e) {
    return Outcome(FaceSwapOutcome::Failed, std::string("Face swap failed: ") + FirstLine(e.what()) + ".");
  }
}

FaceSwapOutcome SwapFaceFromFile(const cv::Mat& working, const std::string& donorPath,
                                 const std::string& modelPath, std::ostream& out) {
  if (working.empty()) return Outcome(FaceSwapOutcome::Failed, kNoPhotoMessage);
  try {
    // Checked as "Open" checks a photo, before any loader gets the file: a
    // pipe or a device would block it, and a folder would puzzle it.
    std::vector<uchar> donorBytes;
    std::string why;
    if (!ReadPhotoFile(donorPath, &donorBytes, &why))
      return Outcome(FaceSwapOutcome::Failed, UnreadablePhotoMessage(donorPath, why));

    // The landmark search reads JPEG, PNG and BMP, and dlib's own DNG, which
    // OpenCV does not decode; anything else is refused before decoding.
    // Orientation is ignored so that the landmarks of the search image lie
    // on the pixels that are warped.
    const cv::Mat donorPhoto = DecodePhoto(donorBytes, &why, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
    if (!IsSearchableFormat(donorBytes))
      return Outcome(FaceSwapOutcome::Failed,
                     UnreadablePhotoMessage(donorPath, donorPhoto.empty() ? why : "it is not a JPEG, PNG, BMP, HEIC, AVIF, WebP or TIFF image"));

    if (working.type() != CV_8UC3) return Outcome(FaceSwapOutcome::Failed, kNeedsColourMessage);
    if (donorPhoto.empty()) {
      out << "No image data \n";
      return Outcome(FaceSwapOutcome::NoImageData, UnreadablePhotoMessage(donorPath, why));
    }
    out << "image readed by opencv" << std::endl;
    const dlib::shape_predictor* model = nullptr;
    try {
      model = &LandmarkModel(modelPath);
    } catch (const LandmarkModelError& e) {
      return Outcome(FaceSwapOutcome::Failed, e.what());
    }
    // Each search image is made and let go inside the search: beside a
    // large photo and its result they would be a third of the memory again.
    dlib::frontal_face_detector& detector = ThreadFaceDetector();
    std::vector<cv::Point2f> donorLandmarks, targetLandmarks;
    if (FindFaceLandmarksInPhoto(donorPhoto, *model, donorLandmarks, detector) == -1) {
      FaceSwapOutcome outcome = Outcome(FaceSwapOutcome::NoFace, kNoFaceMessage);
      outcome.donorAtFault = true;
      return outcome;
    }
    if (FindFaceLandmarksInPhoto(working, *model, targetLandmarks, detector) == -1)
      return Outcome(FaceSwapOutcome::NoFace, kNoFaceMessage);
    FaceSwapOutcome swapped =
        BlendDonorFace(working, donorPhoto, donorLandmarks, targetLandmarks, "\"" + donorPath + "\"",
                       SearchedOnShrunkCopies(working.size()) ? CloneSolve::kLargeFace : CloneSolve::kOnTheFace);
    if (swapped.kind == FaceSwapOutcome::Swapped) {
      swapped.donorPhoto = donorPhoto;
      swapped.donorLandmarks = std::move(donorLandmarks);
      swapped.targetLandmarks = std::move(targetLandmarks);
    }
    return swapped;
  } catch (const cv::Exception& e) {
    return Outcome(FaceSwapOutcome::Failed, e.what());
  } catch (const std::exception& e) {
    return Outcome(FaceSwapOutcome::Failed, std::string("Face swap failed: ") + FirstLine(e.what()) + ".");
  }
}

std::vector<cv::Point2f> LandmarksOnResized(const std::vector<cv::Point2f>& landmarks, cv::Size from, cv::Size to) {
  const float sx = static_cast<float>(to.width) / static_cast<float>(from.width);
  const float sy = static_cast<float>(to.height) / static_cast<float>(from.height);
  std::vector<cv::Point2f> placed;
  placed.reserve(landmarks.size());
  for (const cv::Point2f& p : landmarks)
    placed.emplace_back(std::round((p.x + 0.5f) * sx - 0.5f), std::round((p.y + 0.5f) * sy - 0.5f));
  return placed;
}

}  // namespace face
