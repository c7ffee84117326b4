// The 100 % view's render after each edit: the part of the photo in view
// and the margin for panning, made at full size as "Save" makes it, with
// the renders at the preview's size kept (the window showed them).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "app/image_state.h"
#include "app/mosaic_tool.h"
#include "app/region_render.h"
#include "app/render_cache.h"
#include "app/zoom.h"
#include "bench/render_after_edit.h"
#include "bench/rows.h"
#include "bench/timing.h"
#include "effect_table/effect_table.h"
#include "effects/mosaic.h"
#include "effects/oil_paint.h"

namespace bench {
namespace {

// The goal text in the rows spells this number out, so the two have to change together.
constexpr double kGoalMs = 150.0;

// The name goes into the row's label; apply runs once on a newly opened photo, outside the timed
// part.
struct Edit {
  std::string name;
  std::function<void(ImageState&)> apply;
};

// Computes the effect on the input the state picks for it, then hands the state the result
// together with the same arguments.
void RunNamed(ImageState& state, fx::EffectName name) {
  const fx::Effect& effect = fx::NamedEffect(name);
  fx::EffectArgs args;
  if (name == fx::EffectName::Oil) args.Set(fx::kOilBrushSize, 8);
  state.ApplyEffect(effect, args, effect.run(state.InputOf(effect), args));
}

std::vector<Edit> Edits() {
  std::vector<Edit> edits = {{"nothing", [](ImageState&) {}},
                             {"\"Face Orlena\"", [](ImageState& s) { RunNamed(s, fx::EffectName::Smooth); }}};
  const auto& filters = fx::FilterListEffects();
  for (std::size_t i = 0; i < filters.size(); ++i) {
    const fx::Effect* f = filters[i];
    // Both captures are by value because the lambda runs after this loop has ended. The number
    // given to the state is the list index plus one.
    edits.push_back({std::string("\"") + f->listItem + "\"", [f, i](ImageState& s) {
                       s.ApplyFilter(static_cast<int>(i) + 1, f, f->run(s.FilterBase(), {}));
                     }});
  }
  edits.push_back({"\"Oil Paint\", brush 8", [](ImageState& s) { RunNamed(s, fx::EffectName::Oil); }});
  edits.push_back({"\"Nostalgic\", \"Face Orlena\", a stroke", [](ImageState& s) {
                     // Filter 3 is list index 2, by the same plus-one rule.
                     s.ApplyFilter(3, fx::FilterListEffects()[2], fx::FilterListEffects()[2]->run(s.FilterBase(), {}));
                     RunNamed(s, fx::EffectName::Smooth);
                     s.TakeUpBrush(fx::kMosaicCellSize);
                     MosaicTool tool = *MosaicTool::For(s);
                     tool.BeginStroke(s);
                     // The stroke runs level across the middle of the tool's source, from its left
                     // edge to its right.
                     const cv::Size size = tool.Source().size();
                     for (const cv::Rect& square :
                          fx::MosaicBrushPath({0, size.height / 2}, {size.width, size.height / 2}, size.width,
                                              size.height, fx::kMosaicBrushHalfWidth))
                       tool.Paint(s, square);
                   }});
  return edits;
}

}  // namespace

void AddZoomRegionRows(const cv::Mat& fixture, cv::Size bigSize, cv::Size pictureArea, cv::Size screen,
                       Table& table) {
  // The grain is signed so that its negative half survives; the sum is then clamped into 8 bits.
  cv::Mat photo, grain(bigSize, CV_16SC3);
  cv::resize(fixture, photo, bigSize, 0, 0, cv::INTER_CUBIC);
  cv::randn(grain, 0, 4);
  cv::add(photo, grain, photo, cv::noArray(), CV_8UC3);
  grain.release();
  // A screenful in the middle of the photo, with the margin the view asks for.
  const cv::Rect inView((bigSize.width - screen.width) / 2, (bigSize.height - screen.height) / 2, screen.width,
                        screen.height);
  const int m = kFullSizePanMargin;
  // The margin is added on both sides: a 1920x1080 screen with a margin of 100 would ask for
  // 2120x1280.
  const cv::Rect asked(inView.x - m, inView.y - m, inView.width + 2 * m, inView.height + 2 * m);
  const std::string size = SizeText(screen) + " + " + std::to_string(m) + " of " + SizeText(bigSize);
  bool ok = true;
  for (const Edit& edit : Edits()) {
    // Each edit starts from a newly opened state, so edits do not pile up from row to row.
    ImageState state = ImageState::Opened(photo, "photo.jpg");
    state.FitTo(pictureArea);
    edit.apply(state);
    const RenderAfterEdit after(state);
    bool whole = false;
    Row row{"100 % view after " + edit.name + ": the part in view rendered", size};
    // The cache is made anew inside the timed lambda, so its making counts in the time. The budget
    // is 3 seconds with at least five runs: a first run of 200 ms leads to 15 timed ones, one of
    // 1000 ms to 5.
    row.oursMs = MedianMs([&] {
      const std::unique_ptr<RenderCache> cache = after.FreshCache();
      const RenderedPart part = RenderRegion(after.Source(), after.Steps(), after.FullSize(), asked, cache.get());
      // One empty render in any run of any edit clears the flag for good, and a single note after
      // the loop reports it.
      ok &= !part.pixels.empty();
      whole = part.at.size() == bigSize;
    }, 3000.0, 5);
    if (whole) row.operation += " (whole: a step makes only all of it)";
    row.goal = "<= 150 ms";
    row.met = row.oursMs <= kGoalMs;
    table.Add(row);
  }
  if (!ok) table.Note("A part render came back empty.");
}

}  // namespace bench
