// The face swap as the "Face swap" button runs it after the file dialog:
// the first press of the process loads the landmark model, later ones keep it.
#include <unistd.h>

#include <chrono>
#include <sstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/rows.h"
#include "bench/timing.h"
#include "face/face_swap.h"
#include "face/landmark_model.h"

namespace bench {

void AddFaceSwapRows(const std::string& dataDir, const std::string& tempDir, Table& table) {
  const cv::Mat target = cv::imread(dataDir + "/astronaut.png", cv::IMREAD_COLOR);
  const cv::Mat mona = cv::imread(dataDir + "/mona.png", cv::IMREAD_COLOR);
  if (target.empty() || mona.empty()) {
    table.Note("face swap not measured: astronaut.png or mona.png missing in " + dataDir);
    return;
  }
  cv::Mat donor;
  cv::resize(mona, donor, cv::Size(512, 512), 0, 0, cv::INTER_AREA);
  const std::string donorPath = tempDir + "/donor.png";
  cv::imwrite(donorPath, donor);
  const std::string model = face::LandmarkModelPath();
  const std::string size = SizeText(target.size()) + " <- " + SizeText(donor.size());

  std::ostringstream quiet;  // the two progress lines
  bool swapped = true;
  auto press = [&] {
    swapped &= face::SwapFaceFromFile(target, donorPath, model, quiet).kind == face::FaceSwapOutcome::Swapped;
  };

  Row cold{"face swap, first press", size};
  const auto t0 = std::chrono::steady_clock::now();
  press();
  cold.oursMs = ElapsedMs(t0);
  table.Add(cold);

  Row warm{"face swap, later press", size};
  warm.oursMs = MedianMs(press, 2000.0, 9);
  warm.goal = "< 150 ms";
  warm.met = swapped && warm.oursMs < 150.0;
  table.Add(warm);

  // The same press without decoding the two photos: landmarks, warp, clone.
  dlib::array2d<unsigned char> targetGray, donorGray;
  face::GraySearchImage(target, targetGray);
  face::GraySearchImage(donor, donorGray);
  const dlib::shape_predictor& predictor = face::LandmarkModel(model);
  Row core{"face swap, photos decoded", size};
  core.oursMs = MedianMs([&] {
    swapped &= face::SwapLoadedFaces(target, targetGray, donor, donorGray, predictor).kind ==
               face::FaceSwapOutcome::Swapped;
  }, 2000.0, 9);
  table.Add(core);

  if (!swapped) table.Note("FACE SWAP FAILED in at least one press.");
  if (face::LandmarkModelLoads() != 1) table.Note("The landmark model was loaded more than once.");
  unlink(donorPath.c_str());
}

}  // namespace bench
