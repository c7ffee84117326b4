// Face swap of two 512 x 512 photos: the first press (model load included)
// and later presses with the model kept. Goal: a later press under 150 ms.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/timing.h"
#include "face/face_swap.h"

// Times a face swap in one process at successively narrower scopes: the whole press from the donor
// file, cold and then warm, next the swap on photos already decoded, and last the landmark search
// alone. The cold press has to come first, because whatever it loads is kept for the later
// measurements. Exit status is 2 when a test photo can't be read, 1 when a swap failed and 0
// otherwise; slow times alone don't change it.
int main(int argc, char** argv) {
  // The test photos, beside this source unless named on the command line.
  const std::string data =
      argc > 1 ? argv[1] : (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/data").string();
  const cv::Mat target = cv::imread(data + "/astronaut.png", cv::IMREAD_COLOR);
  cv::Mat mona = cv::imread(data + "/mona.png", cv::IMREAD_COLOR);
  if (target.empty() || mona.empty()) {
    std::fprintf(stderr, "test photos not found in %s (give the folder as argument)\n", data.c_str());
    return 2;
  }
  cv::Mat donor;
  cv::resize(mona, donor, cv::Size(512, 512), 0, 0, cv::INTER_AREA);
  // The process id in the name keeps two benchmarks running at once from overwriting or deleting
  // each other's donor.
  const std::string donorPath =
      (std::filesystem::temp_directory_path() / ("orlena-bench-donor-" + std::to_string(getpid()) + ".png"))
          .string();
  cv::imwrite(donorPath, donor);
  const std::string model = face::LandmarkModelPath();

  std::ostringstream quiet;
  bool swapped = true;
  auto press = [&] {
    // `&=` doesn't short-circuit, so the swap still runs after a failure, and one failed press
    // leaves the flag false to the end.
    swapped &= face::SwapFaceFromFile(target, donorPath, model, quiet).kind == face::FaceSwapOutcome::Swapped;
  };

  const auto t0 = std::chrono::steady_clock::now();
  press();
  const double cold = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const double warm = bench::MedianMs(press);

  dlib::array2d<unsigned char> targetGray, donorGray;
  face::GraySearchImage(target, targetGray);
  face::GraySearchImage(donor, donorGray);
  // Fetched outside the timed lambdas, so looking up the model adds nothing to the figures below.
  const dlib::shape_predictor& predictor = face::LandmarkModel(model);
  const double core = bench::MedianMs([&] {
    swapped &= face::SwapLoadedFaces(target, targetGray, donor, donorGray, predictor).kind ==
               face::FaceSwapOutcome::Swapped;
  });
  // The search's result is dropped here, so a miss wouldn't show in the exit status.
  const double locateKept = bench::MedianMs([&] {
    std::vector<cv::Point2f> points;
    face::FindFaceLandmarks(targetGray, predictor, points, face::ThreadFaceDetector());
  });
  const double locateFresh = bench::MedianMs([&] {
    std::vector<cv::Point2f> points;
    face::FindFaceLandmarks(targetGray, predictor, points);
  }, 3);
  std::filesystem::remove(donorPath);

  std::printf("face swap 512x512 <- 512x512\n");
  std::printf("  first press (model load, detector build)   %8.1f ms\n", cold);
  std::printf("  later press (from the donor file)          %8.1f ms  (goal < 150)\n", warm);
  std::printf("  later press, photos already decoded        %8.1f ms\n", core);
  std::printf("  landmarks of one face, kept detector       %8.1f ms\n", locateKept);
  std::printf("  landmarks of one face, detector per call   %8.1f ms\n", locateFresh);
  if (!swapped) {
    std::fprintf(stderr, "a swap did not succeed\n");
    return 1;
  }
  return 0;
}
