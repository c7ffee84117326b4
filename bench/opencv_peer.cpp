// The peer of the fresh-process rows: a plain OpenCV program doing what
// `orlena-fx smooth` and `orlena-fx cartoon` do, the straightforward way,
// or only reading and writing the photo (copy), which the rows take off.
//   orlena-bench-opencv-peer smooth|cartoon|copy IN OUT
#include <cstdio>
#include <vector>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

cv::Mat Cartoon(const cv::Mat& photo) {
  cv::Mat median, edges, smooth;
  cv::medianBlur(photo, median, 7);
  cv::Canny(median, edges, 20.0, 150.0, 3, false);
  cv::dilate(edges, edges, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
  cv::Mat mask = edges / 255.0;
  mask = cv::Scalar(1) - mask;
  mask.convertTo(mask, CV_32F);
  cv::blur(mask, mask, cv::Size(5, 5));
  cv::bilateralFilter(photo, smooth, 9, 150.0, 150.0);
  cv::Mat quantised = smooth / 25.0;
  quantised = quantised * 25.0;
  cv::Mat flat, mask3, out;
  quantised.convertTo(flat, CV_32FC3);
  cv::merge(std::vector<cv::Mat>{mask, mask, mask}, mask3);
  cv::multiply(flat, mask3, flat);
  flat.convertTo(out, CV_8UC3);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("Usage: orlena-bench-opencv-peer smooth|cartoon|copy IN OUT\n", stderr);
    return 2;
  }
  const std::string job = argv[1];
  const cv::Mat photo = cv::imread(argv[2]);
  if (photo.empty()) return 1;
  cv::Mat out;
  if (job == "smooth") cv::bilateralFilter(photo, out, 15, 37.5, 37.5);
  else if (job == "cartoon") out = Cartoon(photo);
  else if (job == "copy") out = photo;
  else return 2;
  return cv::imwrite(argv[3], out) ? 0 : 1;
}
