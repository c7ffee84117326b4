/*
 * Pairs each filter function with a display name and a lower-case, hyphenated key, in one fixed
 * order.
 */
#include "effects/filters.h"

namespace fx {

const std::vector<FilterInfo>& Filters() {
  // Built once, on the first call, and kept until exit, so the returned reference stays valid.
  static const std::vector<FilterInfo> filters = {
      {"Lomo", "lomo", Lomo},
      {"Sketch", "sketch", Sketch},
      {"Nostalgic", "nostalgic", Nostalgic},
      {"Comic Strip", "comic-strip", ComicStrip},
      {"Cartoon", "cartoon", Cartoon},
      {"Magic Mirror", "magic-mirror", MagicMirror},
      {"Relief", "relief", Relief},
      {"Carving", "carving", Carving},
      {"Ghost", "ghost", Ghost},
      {"Dark", "dark", Dark},
      {"Punch", "punch", Punch},
      {"Neon", "neon", Neon},
      {"Light", "light", Light},
  };
  return filters;
}

}  // namespace fx
