// Undo and redo at the picture-area size, with a full history behind them,
// and what fifty steps of a large photo cost.
#include <opencv2/imgproc.hpp>

#include "app/edit_history.h"
#include "app/mosaic_tool.h"
#include "bench/rows.h"
#include "bench/timing.h"
#include "effect_table/effect_table.h"
#include "effects/mosaic.h"

namespace bench {

namespace {

// One change the window makes: `change` turns a copy of the state into the next.
template <class Change>
void Step(EditHistory& history, ImageState& state, Change change) {
  ImageState next = state;
  change(next);
  next.MarkEdited();
  history.Record(state, next);
  state = std::move(next);
}

// Fifty changes as a user makes them: filters, smoothing, oil painting and
// mosaic strokes of a hundred squares each.
void FiftyChanges(EditHistory& history, ImageState& state) {
  const auto& filters = fx::FilterListEffects();
  const fx::Effect& smooth = fx::NamedEffect(fx::EffectName::Smooth);
  for (std::size_t i = 0; i < EditHistory::kMaxSteps; ++i) {
    switch (i % 5) {
      case 0: {
        const int item = static_cast<int>(i / 5 % filters.size()) + 1;
        Step(history, state, [&](ImageState& s) {
          s.ApplyFilter(item, filters[item - 1], filters[item - 1]->run(s.FilterInput(*filters[item - 1]), {}));
        });
        break;
      }
      case 1:
      case 3:
        Step(history, state, [&](ImageState& s) { s.ApplyEffect(smooth, {}, smooth.run(s.Working(), {})); });
        break;
      default: {
        if (!state.MosaicActive()) state.TakeUpBrush(fx::kMosaicCellSize);
        MosaicTool tool = *MosaicTool::For(state);
        const cv::Size size = state.Working().size();
        Step(history, state, [&](ImageState& s) {
          tool.BeginStroke(s);
          for (int k = 0; k < 100; ++k)
            tool.Paint(s, fx::MosaicBrushRect(k * size.width / 100, size.height / 2, size.width, size.height,
                                              fx::kMosaicBrushHalfWidth));
        });
      }
    }
  }
}

}  // namespace

void AddHistoryRows(const cv::Mat& photo, Table& table) {
  ImageState state = ImageState::Opened(photo.clone(), "photo.jpg");
  EditHistory history;
  FiftyChanges(history, state);

  Row row{"undo then redo, 50 steps kept", SizeText(photo.size())};
  row.oursMs = MedianMs([&] {
    state = history.Undo(state);
    state = history.Redo(state);
  }, 200.0, 101, 1001);
  row.goal = "< 5 ms";
  row.met = row.oursMs < 5.0;
  table.Add(row);

  // A step as a press records it: the copy of the state and the bounds.
  Row step{"record a step, 50 steps kept", SizeText(photo.size())};
  step.oursMs = MedianMs([&] {
    Step(history, state, [&](ImageState& s) { s.ReplaceWorking(state.Working()); });
  }, 200.0, 101, 1001);
  step.goal = "< 5 ms";
  step.met = step.oursMs < 5.0;
  table.Add(step);

  // Fifty steps of a 24-megapixel photo fitted to the picture area: the
  // bytes the steps hold, the state's and the history's, beyond the photo
  // and the renders the render cache keeps.
  cv::Mat large;
  cv::resize(photo, large, cv::Size(6000, 4000), 0, 0, cv::INTER_LINEAR);
  ImageState big = ImageState::Opened(large, "large.jpg");
  big.FitTo(photo.size());
  EditHistory bigHistory;
  FiftyChanges(bigHistory, big);
  std::size_t bytes = bigHistory.Bytes();
  for (const auto& s : big.Steps())
    if (s) bytes += s->Bytes();
  Row memory{"history of 50 steps, MB held", SizeText(large.size()) + " fitted to " + SizeText(photo.size())};
  memory.oursMs = static_cast<double>(bytes) / (1 << 20);
  memory.goal = "< 100 MB";
  memory.met = memory.oursMs < 100.0;
  table.Add(memory);
  // The renders kept for undo, redo and Save beside them, within the
  // photo's budget (ImageState::RenderBudget).
  Row renders{"renders kept after 50 steps, MB", SizeText(large.size()) + " fitted to " + SizeText(photo.size())};
  big.RenderForSave();
  const double budget = static_cast<double>(ImageState::RenderBudget(large.size())) / (1 << 20);
  renders.oursMs = static_cast<double>(big.Renders().Bytes()) / (1 << 20);
  renders.goal = "<= " + std::to_string(static_cast<int>(budget)) + " MB";
  renders.met = renders.oursMs <= budget;
  table.Add(renders);
}

}  // namespace bench
