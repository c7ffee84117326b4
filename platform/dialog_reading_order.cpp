#include <algorithm>
#include <numeric>

#include "platform/dialog_template.h"

namespace {

// A combo box's height in a template is that of its dropped list; on
// screen it stands one text line high, like a button.
int HeightOnScreen(const ControlTemplate& control) {
  constexpr int kFieldHeight = 14;
  return control.kind == ControlKind::ComboBox ? std::min(control.cy, kFieldHeight) : control.cy;
}

}  // namespace

std::vector<std::size_t> ReadingOrder(const std::vector<ControlTemplate>& controls) {
  std::vector<std::size_t> order(controls.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return controls[a].y < controls[b].y; });
  // Each control's row: the index of its row's first control, the topmost.
  std::vector<std::size_t> rowOf(controls.size());
  std::size_t rowStart = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const ControlTemplate& first = controls[order[rowStart]];
    if (controls[order[i]].y >= first.y + HeightOnScreen(first)) rowStart = i;
    rowOf[order[i]] = rowStart;
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (rowOf[a] != rowOf[b]) return rowOf[a] < rowOf[b];
    return controls[a].x < controls[b].x;
  });
  return order;
}
