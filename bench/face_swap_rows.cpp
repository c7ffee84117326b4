// The face swap as the "Face swap" button runs it after the file dialog:
// the first press of the process loads the landmark model, later ones keep it;
// a window that prepared both in the background finds them ready.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/rows.h"
#include "imageio/image_io.h"
#include "bench/timing.h"
#include "face/face_swap.h"
#include "face/landmark_model.h"

namespace bench {

int PreparedFirstPress(const std::string& targetPath, const std::string& donorPath) {
  const cv::Mat target = ReadPhoto(targetPath, nullptr);
  const std::string model = face::LandmarkModelPath();
  const auto t0 = std::chrono::steady_clock::now();
  face::StartPreparingFaceSwap(model);
  while (face::FaceSwapPreparing()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const double ready = ElapsedMs(t0);
  std::ostringstream quiet;
  const auto t1 = std::chrono::steady_clock::now();
  const bool swapped =
      face::SwapFaceFromFile(target, donorPath, model, quiet).kind == face::FaceSwapOutcome::Swapped;
  std::printf("%f %f\n", ElapsedMs(t1), ready);
  return swapped && face::LandmarkModelLoads() == 1 ? 0 : 1;
}

void AddFaceSwapRows(const std::string& dataDir, const std::string& tempDir, Table& table) {
  const cv::Mat target = ReadPhoto(dataDir + "/astronaut.png", nullptr);
  const cv::Mat mona = ReadPhoto(dataDir + "/mona.png", nullptr);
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

  // The window prepares the model and the detector once it is up; measured
  // in a fresh process, as the window's first press meets them.
  char self[4096];
  const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
  double preparedPress = -1.0, ready = -1.0;
  if (selfLength > 0) {
    self[selfLength] = '\0';
    const std::string command = std::string(self) + " --prepared-first-press '" + dataDir + "/astronaut.png' '" +
                                donorPath + "'";
    if (std::FILE* child = popen(command.c_str(), "r")) {
      if (std::fscanf(child, "%lf %lf", &preparedPress, &ready) != 2) preparedPress = ready = -1.0;
      if (pclose(child) != 0) preparedPress = -1.0;
    }
  }
  Row prepared{"face swap, first press, prepared", size};
  prepared.oursMs = preparedPress;
  prepared.goal = "< 150 ms";
  prepared.met = preparedPress >= 0 && preparedPress < 150.0;
  table.Add(prepared);
  Row preparation{"face swap, background preparation", "model and detector"};
  preparation.oursMs = ready;
  table.Add(preparation);

  Row cold{"face swap, first press, unprepared", size};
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
