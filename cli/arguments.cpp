#include "cli/arguments.h"

#include <charconv>

namespace cli {
namespace {

struct OptionSpec {
  const char* flag;
  const char* metavar;  // nullptr for a switch, which takes no value
  const char* help;
  unsigned bit;  // the effect option it sets; 0 for --out-dir and --strip
};

const OptionSpec kOptions[] = {
    {"--out-dir", "DIR", "write each INPUT into DIR under its own file name", 0},
    {"--strip", nullptr, "write no metadata: no camera, dates, GPS position, author or profile", 0},
    {"--brush", "N", "brush size, a whole number", kBrush},
    {"--donor", "PATH", "photo whose face is used", kDonor},
};

// What an effect takes and needs, from its row of the table.
unsigned Accepts(const fx::Effect& e) {
  return (e.setting == &fx::kBrushSize ? kBrush : 0u) | (e.needsDonor ? kDonor : 0u);
}
unsigned Needs(const fx::Effect& e) { return e.needsDonor ? kDonor : 0u; }

const OptionSpec* FindOption(const std::string& flag) {
  for (const OptionSpec& o : kOptions)
    if (flag == o.flag) return &o;
  return nullptr;
}

std::string TakersOf(unsigned bit) {
  std::string names;
  for (const fx::Effect& e : fx::Effects()) {
    if (!(Accepts(e) & bit)) continue;
    if (!names.empty()) names += ", ";
    names += e.cliName;
  }
  return names.empty() ? "no effect of this build" : names;
}

std::string SetOption(const OptionSpec& option, const std::string& value, Invocation* inv) {
  const std::string flag = option.flag;
  if (!option.metavar) {  // --strip, the one switch
    inv->strip = true;
    return "";
  }
  if (value.empty()) return flag + " needs a value";
  if (option.bit == 0) {
    if (inv->batch) return flag + " given twice";
    inv->batch = true;
    inv->outDir = value;
    return "";
  }
  if (inv->given & option.bit) return flag + " given twice";
  inv->given |= option.bit;
  if (option.bit == kBrush) {
    int n = 0;
    const char* end = value.data() + value.size();
    auto [rest, err] = std::from_chars(value.data(), end, n);
    // The range is the effect's to check, which names it.
    if (err != std::errc() || rest != end) return flag + " needs a whole number, not '" + value + "'";
    inv->args.brush = n;
  } else if (option.bit == kDonor) {
    inv->args.donor = value;
  }
  return "";
}

}  // namespace

std::string ParseArguments(const std::vector<std::string>& args, Invocation* inv) {
  *inv = Invocation();
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      inv->help = true;
      return "";
    }
    if (a == "--version") {
      inv->version = true;
      return "";
    }
  }

  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      positional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    const size_t eq = a.find('=');
    const std::string flag = a.substr(0, eq);
    const OptionSpec* option = FindOption(flag);
    if (!option) return "unknown option '" + a + "'";
    std::string value;
    if (!option->metavar) {
      if (eq != std::string::npos) return flag + " takes no value";
    } else if (eq != std::string::npos) {
      value = a.substr(eq + 1);
    } else {
      if (i + 1 >= args.size()) return flag + " needs a value";
      value = args[++i];
    }
    std::string problem = SetOption(*option, value, inv);
    if (!problem.empty()) return problem;
  }

  if (positional.empty()) return "no effect given";
  inv->effect = fx::FindEffect(positional[0]);
  if (!inv->effect) {
    std::string names;
    for (const fx::Effect& e : fx::Effects()) names += std::string(names.empty() ? "" : ", ") + e.cliName;
    return "unknown effect '" + positional[0] + "'; the effects are " + names;
  }
  const fx::Effect& effect = *inv->effect;

  for (const OptionSpec& o : kOptions) {
    if (o.bit == 0) continue;
    if ((inv->given & o.bit) && !(Accepts(effect) & o.bit))
      return std::string("effect '") + effect.cliName + "' takes no " + o.flag;
    if ((Needs(effect) & o.bit) && !(inv->given & o.bit))
      return std::string("effect '") + effect.cliName + "' needs " + o.flag + " " + o.metavar;
  }
  // The window's slider has this range; anything else is refused rather
  // than quietly clamped.
  const fx::IntSetting* setting = effect.setting;
  if (setting && (inv->given & kBrush) && !setting->Accepts(inv->args.brush))
    return std::string(setting->flag) + " for '" + effect.cliName + "' is " + std::to_string(setting->min) +
           " to " + std::to_string(setting->max) + ", not " + std::to_string(inv->args.brush);

  if (inv->batch) {
    inv->inputs.assign(positional.begin() + 1, positional.end());
    if (inv->inputs.empty()) return "no INPUT given";
  } else {
    if (positional.size() < 3) return "INPUT and OUTPUT are needed";
    if (positional.size() > 3) return "too many file names (use --out-dir DIR for several inputs)";
    inv->inputs = {positional[1]};
    inv->output = positional[2];
  }
  return "";
}

std::string SynopsisText() {
  return "Usage:\n"
         "  orlena-fx EFFECT INPUT OUTPUT [--brush N] [--donor PATH] [--strip]\n"
         "  orlena-fx EFFECT --out-dir DIR INPUT... [--brush N] [--donor PATH] [--strip]\n"
         "  orlena-fx --help | --version\n";
}

std::string VersionText() { return "orlena-fx " ORLENA_VERSION "\n"; }

std::string UsageText() {
  std::string text = SynopsisText() +
      "\n"
      "Applies one effect to photos at their full size. It reads and writes JPEG,\n"
      "PNG, BMP, HEIC/HEIF, AVIF, WebP and TIFF (and the other formats of OpenCV's\n"
      "image codecs). Each OUTPUT is written in the format that its extension\n"
      "names (.jpg, .png, .bmp, .heic, .avif, .webp, .tif, ...), replacing an\n"
      "existing file only once the new one is complete. Each OUTPUT keeps the\n"
      "metadata of its INPUT (EXIF, IPTC, XMP, colour profile, comment) as far as\n"
      "its format can hold it: HEIC, AVIF and TIFF hold the EXIF, XMP and colour\n"
      "profile, WebP the EXIF and XMP, BMP none.\n"
      "\n"
      "Effects:\n";
  for (const fx::Effect& e : fx::Effects()) {
    std::string line = std::string("  ") + e.cliName;
    line.resize(std::max<size_t>(line.size() + 2, 18), ' ');
    text += line + e.summary;
    if (e.setting && e.setting->flag)
      text += ", " + std::string(e.setting->flag) + " " + std::to_string(e.setting->min) + " to " +
              std::to_string(e.setting->max) + ", default " + std::to_string(e.setting->byDefault);
    text += "\n";
  }
  text += "\nOptions:\n";
  for (const OptionSpec& o : kOptions) {
    std::string line = std::string("  ") + o.flag + (o.metavar ? std::string(" ") + o.metavar : "");
    line.resize(std::max<size_t>(line.size() + 2, 18), ' ');
    text += line + o.help;
    if (o.bit == kBrush)
      text += " from " + std::to_string(fx::kBrushSize.min) + " to " + std::to_string(fx::kBrushSize.max);
    if (o.bit != 0) text += " (taken by: " + TakersOf(o.bit) + ")";
    text += "\n";
  }
  text +=
      "\n"
      "Exit status: 0 when every output was written, 1 when a file could not be\n"
      "read or written (each named on standard error), 2 for a usage error.\n";
  return text;
}

}  // namespace cli
