// Records FRAMES frames of noise into PATH with the camera window's writer
// settings, then ends as kill -9 would end the program: at once, without
// finishing the file.
//
//   cut_recording PATH FRAMES
#include <cstdlib>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  cv::VideoWriter writer(argv[1], cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 20.0, cv::Size(640, 480), true);
  if (!writer.isOpened()) return 1;
  cv::RNG random(7);
  cv::Mat frame(480, 640, CV_8UC3);
  for (int i = 0; i < std::atoi(argv[2]); ++i) {
    // Noise, which JPEG cannot shrink: about as large as the writer's
    // buffer (256 KB), so that only the last frame or two are lost.
    random.fill(frame, cv::RNG::UNIFORM, 0, 256);
    writer.write(frame);
  }
  std::_Exit(0);
}
