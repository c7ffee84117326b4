/*
 * Supplies the geometry for moving a face: TriangulateHull cuts a point set into triangles, and
 * PasteWarpedTriangle carries the pixels of one triangle from one image to another. Triangles are
 * index triples rather than coordinates, so one triple can pick matching corners from two point
 * lists in the same order. Pasting changes the destination in place, so a face can be built up
 * call by call.
 */
#include "face/triangle_warp.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace face {
namespace {

// The far edges are excluded: with x 0 and width 10, 9.4 rounds to 9 and is inside, 9.6 rounds to
// 10 and is not.
bool RoundsInto(const cv::Point2f& corner, const cv::Rect& bounds) {
  const int x = cvRound(corner.x);
  const int y = cvRound(corner.y);
  return bounds.x <= x && x < bounds.x + bounds.width && bounds.y <= y &&
         y < bounds.y + bounds.height;
}

}  // namespace

void TriangulateHull(const std::vector<cv::Point2f>& points,
                     std::vector<std::vector<int>>& triangles, cv::Rect bounds) {
  cv::Subdiv2D subdiv(bounds);
  // OpenCV raises an error for a point outside bounds.
  for (const cv::Point2f& point : points) subdiv.insert(point);
  std::vector<cv::Vec6f> list;
  subdiv.getTriangleList(list);

  for (const cv::Vec6f& t : list) {
    const cv::Point2f corners[3] = {{t[0], t[1]}, {t[2], t[3]}, {t[4], t[5]}};
    // Triangles that touch the subdivision's own outer vertices fall outside.
    if (!RoundsInto(corners[0], bounds) || !RoundsInto(corners[1], bounds) ||
        !RoundsInto(corners[2], bounds))
      continue;
    // A corner close to two points matches both; such a triangle is dropped.
    std::vector<int> indices;
    // The subdivision returns coordinates, so each corner is looked up again to recover its index.
    for (const cv::Point2f& corner : corners) {
      for (std::size_t k = 0; k < points.size(); ++k) {
        if (std::fabs(corner.x - points[k].x) < 1.0f && std::fabs(corner.y - points[k].y) < 1.0f)
          indices.push_back(static_cast<int>(k));
      }
    }
    if (indices.size() == 3) triangles.push_back(indices);
  }
}

void PasteWarpedTriangle(const cv::Mat& source, cv::Mat& destination,
                         const std::vector<cv::Point2f>& sourceTriangle,
                         const std::vector<cv::Point2f>& destinationTriangle) {
  const cv::Rect r1 = cv::boundingRect(sourceTriangle);
  const cv::Rect r2 = cv::boundingRect(destinationTriangle);

  std::vector<cv::Point2f> localSource;
  std::vector<cv::Point2f> localDestination;
  std::vector<cv::Point> destinationCorners;
  for (int i = 0; i < 3; ++i) {
    localSource.push_back(cv::Point2f(sourceTriangle[i].x - r1.x, sourceTriangle[i].y - r1.y));
    localDestination.push_back(
        cv::Point2f(destinationTriangle[i].x - r2.x, destinationTriangle[i].y - r2.y));
    // Local coordinates are not negative, so the cast rounds down: 7.8 becomes 7.
    destinationCorners.push_back(cv::Point(static_cast<int>(localDestination[i].x),
                                           static_cast<int>(localDestination[i].y)));
  }

  cv::Mat mask = cv::Mat::zeros(r2.height, r2.width, CV_32FC3);
  cv::fillConvexPoly(mask, destinationCorners, cv::Scalar(1.0, 1.0, 1.0), cv::LINE_AA, 0);

  cv::Mat sourcePatch;
  source(r1).copyTo(sourcePatch);
  cv::Mat warped = cv::Mat::zeros(r2.height, r2.width, sourcePatch.type());
  const cv::Mat transform = cv::getAffineTransform(localSource, localDestination);
  // Samples just beyond the patch take mirrored pixels, which keeps black from bleeding into the
  // triangle's edge.
  cv::warpAffine(sourcePatch, warped, transform, warped.size(), cv::INTER_LINEAR,
                 cv::BORDER_REFLECT_101, cv::Scalar());
  cv::multiply(warped, mask, warped);

  cv::Mat region = destination(r2);
  // Each pixel becomes old * (1 - mask) + warped * mask. The region is a view of the destination,
  // and the sum has its size and type, so the assignment writes into the destination itself.
  cv::multiply(region, cv::Scalar(1.0, 1.0, 1.0) - mask, region);
  region = region + warped;
}

}  // namespace face
