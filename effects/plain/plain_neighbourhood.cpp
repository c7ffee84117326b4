/*
 * Effects whose output pixel is read from other positions in the image. Relief and Carving share
 * Emboss, and like MagicMirror they read an untouched copy while writing elsewhere. Neon and Ghost
 * write into the image they are reading, so their raster order is part of how they work.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/plain/plain_filters.h"

namespace fx::plain {
namespace {

int Clamp(int v) { return std::min(255, std::max(0, v)); }

// The emboss pass shared by Relief (sign +1) and Carving (sign -1), then the
// one-pixel frame: each frame pixel repeats the nearest computed pixel, and an
// image without inner pixels becomes mid grey.
cv::Mat Emboss(const cv::Mat& base, int sign) {
  cv::Mat a = base.clone();
  cv::Mat out(a.size(), CV_8UC3);
  const int h = a.rows, w = a.cols;
  for (int y = 1; y < h - 1; ++y) {
    for (int x = 1; x < w - 1; ++x) {
      for (int c = 0; c < 3; ++c) {
        int down_right = a.at<cv::Vec3b>(y + 1, x + 1)[c];
        int left = a.at<cv::Vec3b>(y, x - 1)[c];
        // With 200 at the lower right and 150 at the left, Relief gives 178 and Carving 78; equal
        // samples give 128.
        int v = sign > 0 ? down_right - left + 128 : left - down_right + 128;
        out.at<cv::Vec3b>(y, x)[c] = static_cast<uchar>(Clamp(v));
      }
    }
  }
  // The frame pass runs second because it copies finished inner pixels: corner (0, 0) takes (1,
  // 1). Below three rows or columns, h - 2 or w - 2 would no longer name an inner pixel.
  const bool has_inner = h >= 3 && w >= 3;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (y > 0 && y < h - 1 && x > 0 && x < w - 1) continue;
      if (has_inner) {
        int ny = std::min(std::max(y, 1), h - 2);
        int nx = std::min(std::max(x, 1), w - 2);
        out.at<cv::Vec3b>(y, x) = out.at<cv::Vec3b>(ny, nx);
      } else {
        out.at<cv::Vec3b>(y, x) = cv::Vec3b(128, 128, 128);
      }
    }
  }
  return out;
}

}  // namespace

cv::Mat Relief(const cv::Mat& base) { return Emboss(base, +1); }

cv::Mat Carving(const cv::Mat& base) { return Emboss(base, -1); }

cv::Mat Neon(const cv::Mat& base) {
  cv::Mat m = base.clone();
  // Working in place is sound here because the pixels below and to the right have not been
  // overwritten yet, so the differences use source values. The last row and column lack such a
  // neighbour and keep their source colours.
  for (int y = 0; y < m.rows - 1; ++y) {
    for (int x = 0; x < m.cols - 1; ++x) {
      int v[3];
      for (int c = 0; c < 3; ++c) {
        int p = m.at<cv::Vec3b>(y, x)[c];
        int d = m.at<cv::Vec3b>(y + 1, x)[c];
        int r = m.at<cv::Vec3b>(y, x + 1)[c];
        int sum = (p - d) * (p - d) + (p - r) * (p - r);
        // Differences of 3 and 4 give 10 * 5 = 50; large ones exceed 255 and are capped when
        // stored.
        v[c] = static_cast<int>(10.0 * std::sqrt(static_cast<double>(sum)));
      }
      for (int c = 0; c < 3; ++c) m.at<cv::Vec3b>(y, x)[c] = static_cast<uchar>(std::min(255, v[c]));
    }
  }
  return m;
}

cv::Mat Ghost(const cv::Mat& base) {
  cv::Mat m = base.clone();
  const int h = m.rows, w = m.cols;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Offsets beyond the image are held at its edge. From row 16 on, the two upper samples come
      // from rows already averaged, so earlier results feed into later ones. Another traversal
      // order, rows split over threads or a separate output image would change the picture.
      int yd = std::min(std::max(y + 16, 0), h - 1);
      int yu = std::min(std::max(y - 16, 0), h - 1);
      int xl = std::min(std::max(x - 16, 0), w - 1);
      int xr = std::min(std::max(x + 16, 0), w - 1);
      cv::Vec3b p1 = m.at<cv::Vec3b>(yd, xl);
      cv::Vec3b p2 = m.at<cv::Vec3b>(yu, xl);
      cv::Vec3b p3 = m.at<cv::Vec3b>(yu, xr);
      cv::Vec3b p4 = m.at<cv::Vec3b>(yd, xr);
      for (int c = 0; c < 3; ++c) {
        // Adding 2 before the shift rounds to nearest: a sum of 9 gives 2, a sum of 10 gives 3.
        m.at<cv::Vec3b>(y, x)[c] = static_cast<uchar>((p1[c] + p2[c] + p3[c] + p4[c] + 2) >> 2);
      }
    }
  }
  return m;
}

cv::Mat MagicMirror(const cv::Mat& base) {
  cv::Mat a = base.clone();
  cv::Mat out;
  a.copyTo(out);
  const int h = a.rows, w = a.cols;
  const int cx = w / 2, cy = h / 2;
  // 64-bit sum and products: the same numbers as 32-bit ones wherever those do
  // not overflow, and still right for the sizes where they would.
  const int64_t diag2 = int64_t{h} * h + int64_t{w} * w;
  // Half the diagonal, so nearly the whole image lies inside the circle. In a 1 x 1 image it
  // truncates to 0, and the dist < radius test then also prevents a division by 0.
  const int64_t radius = static_cast<int64_t>(std::sqrt(static_cast<float>(diag2)) * 0.5f);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int64_t dx = x - cx, dy = y - cy;
      int64_t dist = static_cast<int64_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
      if (dist < radius) {
        // The offset shrinks by dist / radius, which magnifies the middle: in a 200 x 200 image
        // the radius is 141, and a pixel 70 right of the centre reads from 34 right. The source
        // lies between the centre and the pixel, so it needs no bounds check.
        int64_t sx = cx + (dx * dist) / radius;
        int64_t sy = cy + (dy * dist) / radius;
        out.at<cv::Vec3b>(y, x) = a.at<cv::Vec3b>(static_cast<int>(sy), static_cast<int>(sx));
      }
    }
  }
  return out;
}

}  // namespace fx::plain
