#pragma once
// A whole-number setting of an effect, declared once beside the effect that
// takes it: the window's control, orlena-fx's option, its help and its range
// check are all made from that declaration.

namespace fx {

struct IntSetting {
  const char* name;  // as a user reads it
  const char* flag;  // orlena-fx's option for it
  int min;
  int max;
  int byDefault;
  constexpr bool Accepts(int value) const { return value >= min && value <= max; }
  constexpr int Clamp(int value) const { return value < min ? min : value > max ? max : value; }
};

}  // namespace fx
