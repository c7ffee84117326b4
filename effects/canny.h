#pragma once
// Canny edges of a colour picture, byte for byte those of
// cv::Canny(picture, edges, low, high, 3, false), in a few rows of memory
// besides the edge map: the library's version holds 16-bit x and y
// derivatives of every channel for the whole picture at once (12 bytes a
// pixel), this one a window of rows per thread. The picture's rows are asked
// for a window at a time, so it need not exist whole either.
#include <functional>

#include <opencv2/core.hpp>

namespace fx {

// Writes rows [begin, end) of the picture into `rows` (CV_8UC3, end - begin
// rows of the picture's width, already allocated). Called from several
// threads at once, with ranges that may overlap by a few rows.
using PictureRows = std::function<void(int begin, int end, cv::Mat& rows)>;

// The edges (CV_8UC1: 255 on an edge, 0 elsewhere) of the CV_8UC3 picture of
// `size` that `rows` supplies, found as cv::Canny finds them with a 3x3
// Sobel aperture and the L1 gradient; `low` and `high` in either order.
void CannyEdges(cv::Size size, const PictureRows& rows, double low, double high, cv::Mat& edges);

// The same for a picture in memory; a region is read as an image of its own,
// as cv::Canny reads it.
void CannyEdges(const cv::Mat& picture, double low, double high, cv::Mat& edges);

}  // namespace fx
