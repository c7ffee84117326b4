// "Save" after "Face swap" on a large photo with a large donor: the face
// blended again at the photo's size from the faces the window found, the
// donor at its own resolution, and written; beside the same Save with the
// swap carried over from the fitted picture, as Save made it before; and
// the memory Save takes beyond what the window holds, in a fresh process.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/image_state.h"
#include "app/region_render.h"
#include "bench/peak_memory.h"
#include "bench/render_after_edit.h"
#include "bench/rows.h"
#include "bench/timing.h"
#include "effect_table/effect_table.h"
#include "effect_table/face_swap_effect.h"
#include "imageio/image_io.h"

namespace bench {
namespace {

// A test photo cut to the shape of `size` (its top kept, where a
// portrait's face is; a stretched face is not found) and enlarged, with the
// grain of a camera's sensor, so that there is detail finer than the fitted
// picture's pixels.
cv::Mat WithGrain(const cv::Mat& fixture, cv::Size size) {
  const double aspect = static_cast<double>(size.width) / size.height;
  cv::Rect cut(0, 0, fixture.cols, fixture.rows);
  if (fixture.cols > aspect * fixture.rows) {
    cut.width = static_cast<int>(aspect * fixture.rows);
    cut.x = (fixture.cols - cut.width) / 2;
  } else {
    cut.height = static_cast<int>(fixture.cols / aspect);
  }
  cv::Mat photo, grain(size, CV_16SC3);
  cv::resize(fixture(cut), photo, size, 0, 0, cv::INTER_CUBIC);
  cv::randn(grain, 0, 4);
  cv::add(photo, grain, photo, cv::noArray(), CV_8UC3);
  return photo;
}

// The window's state after its face swap of `donorPath` into `photo`
// fitted to `area`, run as the window runs it; `keepFaces` false gives the
// step as it was before the faces were kept (carried over at Save).
bool SwappedState(const cv::Mat& photo, const std::string& donorPath, cv::Size area, bool keepFaces,
                  ImageState& state) {
  fx::UseFaceSwap(&fx::SwapFaceEffect);
  state = ImageState::Opened(photo, "photo.jpg");
  state.FitTo(area);
  const fx::Effect& swap = fx::NamedEffect(fx::EffectName::FaceSwap);
  fx::EffectArgs args;
  args.donor = donorPath;
  fx::EffectArgs searching = args;
  searching.facesFound = &args.faces;
  cv::Mat swapped;
  try {
    swapped = swap.run(state.Working(), searching);
  } catch (const fx::EffectRefused&) {
    return false;
  }
  if (!keepFaces) args.faces.reset();
  state.ApplyEffect(swap, args, swapped);
  return true;
}

double SaveMs(const ImageState& state, const std::string& path, bool& ok) {
  const RenderAfterEdit after(state);
  return MedianMs([&] {
    std::string error;
    ok &= WriteImageAtomically(path, after.Save(), &error);
  }, 3000.0, 3);
}

}  // namespace

void AddFaceSwapSaveRows(const std::string& dataDir, cv::Size photoSize, cv::Size donorSize, cv::Size pictureArea,
                         const std::string& tempDir, Table& table) {
  const cv::Mat astronaut = ReadPhoto(dataDir + "/astronaut.png", nullptr);
  const cv::Mat mona = ReadPhoto(dataDir + "/mona.png", nullptr);
  if (astronaut.empty() || mona.empty()) {
    table.Note("face swap Save not measured: astronaut.png or mona.png missing in " + dataDir);
    return;
  }
  const cv::Mat photo = WithGrain(astronaut, photoSize);
  const std::string photoPath = tempDir + "/face-swap-photo.jpg", donorPath = tempDir + "/face-swap-donor.jpg";
  const std::string path = tempDir + "/face-swap-saved.jpg";
  if (!cv::imwrite(photoPath, photo) || !cv::imwrite(donorPath, WithGrain(mona, donorSize))) return;
  ImageState remade, carried;
  if (!SwappedState(photo, donorPath, pictureArea, true, remade) ||
      !SwappedState(photo, donorPath, pictureArea, false, carried)) {
    table.Note("face swap Save not measured: no face found");
    return;
  }
  bool ok = true;
  const double plainMs = MedianMs([&] {
    std::string error;
    ok &= WriteImageAtomically(path, photo, &error);
  }, 3000.0, 5);
  const std::string size =
      SizeText(photoSize) + " <- " + SizeText(donorSize) + " from " + SizeText(remade.Working().size());

  Row row{"Save after \"Face swap\": blended again at full size, write", size};
  row.oursMs = SaveMs(remade, path, ok);
  row.peer = "the swap carried over (as before), write";
  row.peerMs = SaveMs(carried, path, ok);
  // Done before the progress bar would show.
  row.goal = "< 500 ms";
  row.met = ok && row.oursMs < 500.0;
  table.Add(row);
  // The 100 % view after it: the face swap is made on the whole photo
  // only, so the view renders all of it once (and pans over it after).
  {
    const RenderAfterEdit after(remade);
    const cv::Rect screen((photoSize.width - 1920) / 2, (photoSize.height - 1080) / 2, 1920, 1080);
    Row zoom{"100 % view after \"Face swap\": the whole rendered, once", size};
    zoom.oursMs = MedianMs([&] {
      const std::unique_ptr<RenderCache> cache = after.FreshCache();
      ok &= !RenderRegion(after.Source(), after.Steps(), after.FullSize(), screen, cache.get()).pixels.empty();
    }, 3000.0, 3);
    zoom.goal = "<= 150 ms";
    zoom.met = zoom.oursMs <= 150.0;
    table.Add(zoom);
  }
  Row plain{"Save after nothing: write", SizeText(photoSize)};
  plain.oursMs = plainMs;
  table.Add(plain);

  // The memory of that Save, in a process of its own.
  const FreshProcessPeak peak =
      MeasureInFreshProcess("--face-swap-save-memory '" + photoPath + "' '" + donorPath + "' " +
                            std::to_string(pictureArea.width) + " " + std::to_string(pictureArea.height));
  Row memory{"Save after \"Face swap\", its memory (fresh process)", size};
  memory.oursMs = peak.ms;
  memory.peer = peak.Text("the window's");
  // The result is one picture of the photo's size; the clone's float
  // buffers take about 80 bytes a pixel of the face's box, another 1.2x
  // the photo for a face a sixth of its width and a quarter of its height;
  // then the encoder's.
  memory.goal = "peak <= 3x the photo";
  memory.met = peak.Within(3.0);
  table.Add(memory);
  if (!ok) table.Note("A face swap Save failed: its row's time is not that of a written photo.");
  for (const std::string& file : {photoPath, photoPath + ".saved.jpg", donorPath}) unlink(file.c_str());
  unlink(path.c_str());
}

int FaceSwapSaveMemory(const std::string& photoPath, const std::string& donorPath, cv::Size pictureArea) {
  ImageState state;
  long photoKb = 0;
  {
    const cv::Mat photo = ReadPhoto(photoPath, nullptr);
    if (photo.empty()) return 1;
    photoKb = static_cast<long>(photo.total() * photo.elemSize() / 1024);
    if (!SwappedState(photo, donorPath, pictureArea, true, state)) return 1;
  }
  cv::setNumThreads(cv::getNumThreads());  // the thread pool up before the baseline
  cv::parallel_for_(cv::Range(0, 64), [](const cv::Range&) {});
  ResetPeak();
  const long before = PeakKb();
  const auto t0 = std::chrono::steady_clock::now();
  std::string error;
  if (!WriteImageAtomically(photoPath + ".saved.jpg", state.RenderForSave(), &error)) return 1;
  std::printf("%.1f %ld %ld\n", ElapsedMs(t0), PeakKb() - before, photoKb);
  return 0;
}

}  // namespace bench
