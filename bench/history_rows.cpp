// Undo and redo at the picture-area size, with a full history behind them.
#include "app/edit_history.h"
#include "bench/rows.h"
#include "bench/timing.h"
#include "effect_table/effect_table.h"

namespace bench {

void AddHistoryRows(const cv::Mat& photo, Table& table) {
  // Fifty filter choices, as the window keeps them: each step shares the
  // filter base and holds one picture of its own.
  ImageState state = ImageState::Opened(photo.clone(), "photo.jpg");
  state.MakeFilterBase();
  EditHistory history;
  const auto& filters = fx::FilterListEffects();
  for (std::size_t i = 0; i < EditHistory::kMaxSteps; ++i) {
    ImageState next = state;
    const int item = static_cast<int>(i % filters.size()) + 1;
    next.ApplyFilter(item, filters[item - 1], filters[item - 1]->run(next.FilterBase(), {}));
    history.Record(std::move(state));
    state = std::move(next);
  }

  Row row{"undo then redo, 50 steps kept", SizeText(photo.size())};
  row.oursMs = MedianMs([&] {
    state = history.Undo(std::move(state));
    state = history.Redo(std::move(state));
  }, 200.0, 101, 1001);
  row.goal = "< 5 ms";
  row.met = row.oursMs < 5.0;
  table.Add(row);

  // A step as a press records it: the copy of the state and the bounds.
  Row step{"record a step, 50 steps kept", SizeText(photo.size())};
  step.oursMs = MedianMs([&] {
    ImageState next = state;
    next.ReplaceWorking(state.Working());
    history.Record(std::move(state));
    state = std::move(next);
  }, 200.0, 101, 1001);
  step.goal = "< 5 ms";
  step.met = step.oursMs < 5.0;
  table.Add(step);
}

}  // namespace bench
