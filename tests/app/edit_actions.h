#pragma once
// The edits the render tests make on an image state, as the window's
// handlers make them: a "Filter:" item, a row of the table, smoothing, oil
// painting; and a named chain of them for tables of cases.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/image_state.h"
#include "effect_table/effect_table.h"
#include "effects/oil_paint.h"

namespace edit_actions {

// The "Filter:" list's item `item` (0 is "None").
inline void Choose(ImageState& s, int item) {
  const fx::Effect* filter = item == 0 ? nullptr : fx::FilterListEffects()[item - 1];
  s.ApplyFilter(item, filter, filter ? filter->run(s.FilterInput(*filter), {}) : cv::Mat());
}

// The list's item of that name.
inline int Item(const char* name) {
  const auto& list = fx::FilterListEffects();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (std::string(list[i]->listItem) == name) return static_cast<int>(i) + 1;
  ADD_FAILURE() << name << " is not in the list";
  return 0;
}

inline void RunRow(ImageState& s, const fx::Effect& effect, const fx::EffectArgs& args = {}) {
  s.ApplyEffect(effect, args, effect.run(s.InputOf(effect), args));
}

inline void Smooth(ImageState& s) { RunRow(s, fx::NamedEffect(fx::EffectName::Smooth)); }

inline void Oil(ImageState& s) {
  fx::EffectArgs args;
  args.Set(fx::kOilBrushSize, 3);
  RunRow(s, fx::NamedEffect(fx::EffectName::Oil), args);
}

struct Chain {
  std::string name;
  std::function<void(ImageState&)> edit;
};

}  // namespace edit_actions
