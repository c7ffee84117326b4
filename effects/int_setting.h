#pragma once
// A whole-number setting of an effect, declared once beside the effect that
// takes it: the window's control, orlena-fx's option, its help and its range
// check are all made from that declaration.
#include <algorithm>
#include <cmath>

namespace fx {

// What a setting's number counts. A distance in pixels is one of the
// picture it was chosen on: the same look on a picture twice the size
// takes twice the distance.
enum class SettingUnit { kNone, kPixels };

struct IntSetting {
  const char* name;  // as a user reads it
  const char* flag;  // orlena-fx's option for it
  int min;
  int max;
  int byDefault;
  SettingUnit unit = SettingUnit::kNone;
  constexpr bool Accepts(int value) const { return value >= min && value <= max; }
  constexpr int Clamp(int value) const { return value < min ? min : value > max ? max : value; }
  // The unit as help texts name it after the number; empty for a plain count.
  constexpr const char* UnitName() const { return unit == SettingUnit::kPixels ? "pixels" : ""; }
  // `value`, chosen on a picture, for that picture made `scale` times as
  // large: a pixel distance scales with it, past `max` too (the range is
  // the user's), never below `min`; a plain count stays.
  int ScaledBy(double scale, int value) const {
    if (unit != SettingUnit::kPixels) return value;
    return std::max(min, static_cast<int>(std::lround(value * scale)));
  }
};

}  // namespace fx
