#pragma once
// Triangle-wise warping of one face onto another.
#include <vector>

#include <opencv2/core.hpp>

namespace face {

// Delaunay-triangulates `points` inside `bounds` and appends, for every
// triangle whose corners all round (halves to even) into `bounds` and match
// exactly three entries of `points` (each coordinate within less than one
// pixel), those three indices to `triangles`.
void TriangulateHull(const std::vector<cv::Point2f>& points,
                     std::vector<std::vector<int>>& triangles, cv::Rect bounds);

// Warps the triangle `sourceTriangle` of `source` affinely onto
// `destinationTriangle` of `destination` (both CV_32FC3), blending along the
// anti-aliased triangle edge; pixels outside the triangle keep their values.
void PasteWarpedTriangle(const cv::Mat& source, cv::Mat& destination,
                         const std::vector<cv::Point2f>& sourceTriangle,
                         const std::vector<cv::Point2f>& destinationTriangle);

}  // namespace face
