/*
 * Turns the command line into an Invocation and composes the usage and help texts, all from one
 * option table built out of the effects' rows. ParseArguments hands each flag to SetOption, which
 * stores general options in the Invocation at once. Setting numbers and the row switch wait in
 * Given, because the effect that judges them may be named later. Once the effect's row is settled,
 * the options are checked against it and the numbers copied into its arguments. Problems travel as
 * returned text, an empty string meaning success, and the first one ends the parsing.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace cli {
namespace {

// Setting, Donor, Rect and RowSwitch depend on the effect chosen; OutDir, Strip and LongSide go
// with any effect. SetOption, Takes, Needs and Given::Has all branch on this, so a new kind has to
// be considered in each.
enum class Kind { OutDir, Strip, LongSide, Setting, Donor, Rect, RowSwitch };

// One entry serves parsing, synopsis and help alike. `flag` includes its dashes, and `metavar`
// also decides whether the parser consumes a value.
struct OptionSpec {
  std::string flag;
  const char* metavar;  // nullptr for a switch, which takes no value
  std::string help;
  Kind kind;
};

// The pointer leads into `options` itself, so it may be kept only for a list that no longer grows.
// While Options() is still building its list, the result is used as a yes or no only.
const OptionSpec* FindOptionIn(const std::vector<OptionSpec>& options, const std::string& flag) {
  for (const OptionSpec& o : options)
    if (flag == o.flag) return &o;
  return nullptr;
}

// As large as a JPEG can be; beyond that no format the program writes would do.
constexpr int kMinLongSide = 1;
constexpr int kMaxLongSide = 65500;

// --out-dir, --strip and --long-side, one option per flag of the rows' settings, then
// --donor: a setting declared with its effect needs nothing here.
const std::vector<OptionSpec>& Options() {
  // Built on the first call and constant afterwards, so pointers from FindOptionIn stay valid
  // until the program ends.
  static const std::vector<OptionSpec> options = [] {
    std::vector<OptionSpec> list = {
        {"--out-dir", "DIR", "write each INPUT into DIR under its own file name", Kind::OutDir},
        {"--strip", nullptr, "write no metadata: no camera, dates, GPS position, author or profile", Kind::Strip},
        {"--long-side", "N",
         "scale each result to a longest side of N pixels (" + std::to_string(kMinLongSide) + " to " +
             std::to_string(kMaxLongSide) + "), averaged when reducing",
         Kind::LongSide},
    };
    // A flag shared by several effects is listed once, with the name and range of the first row
    // that has it. The range enforced is that of the chosen effect's own setting, in
    // ParseArguments.
    for (const fx::Effect& e : fx::Effects())
      for (const fx::IntSetting* s : e.settings)
        if (!FindOptionIn(list, s->flag))
          list.push_back({s->flag, "N",
                          std::string(s->name) + ", a whole number from " + std::to_string(s->min) + " to " +
                              std::to_string(s->max),
                          Kind::Setting});
    list.push_back({"--donor", "PATH", "photo whose face is used", Kind::Donor});
    list.push_back({"--rect", "X,Y,W,H", "the rectangle kept, in the photo's pixels from its top-left corner",
                    Kind::Rect});
    // A row picked by a switch after its name ("smooth --skin-only").
    for (const fx::Effect& e : fx::Effects())
      if (e.cliSwitch && !FindOptionIn(list, e.cliSwitch))
        list.push_back({e.cliSwitch, nullptr,
                        std::string("picks the effect \"") + e.cliName + " " + e.cliSwitch + "\" above",
                        Kind::RowSwitch});
    return list;
  }();
  return options;
}

bool IsEffectOption(const OptionSpec& o) {
  return o.kind == Kind::Setting || o.kind == Kind::Donor || o.kind == Kind::Rect || o.kind == Kind::RowSwitch;
}

// The setting of `e` that `flag` sets; nullptr when it takes no such option.
const fx::IntSetting* SettingOf(const fx::Effect& e, const std::string& flag) {
  for (const fx::IntSetting* s : e.settings)
    if (flag == s->flag) return s;
  return nullptr;
}

// What an effect takes and needs, from its row of the table.
bool Takes(const fx::Effect& e, const OptionSpec& o) {
  // The null test comes first because a std::string must not be compared with a null pointer.
  if (o.kind == Kind::RowSwitch) return e.cliSwitch && o.flag == e.cliSwitch;
  if (o.kind == Kind::Donor) return e.needsDonor;
  if (o.kind == Kind::Rect) return e.needsRect;
  return SettingOf(e, o.flag) != nullptr;
}
// Settings are never required: one left out is simply not set in the arguments.
bool Needs(const fx::Effect& e, const OptionSpec& o) {
  return (o.kind == Kind::Donor && e.needsDonor) || (o.kind == Kind::Rect && e.needsRect);
}

std::string TakersOf(const OptionSpec& option) {
  std::string names;
  for (const fx::Effect& e : fx::Effects()) {
    if (!Takes(e, option)) continue;
    if (!names.empty()) names += ", ";
    names += e.cliName;
  }
  // --donor and --rect are in the table whether or not a row uses them, so an option can have no
  // takers.
  return names.empty() ? "no effect of this build" : names;
}

// The effect options given, by flag: the settings' numbers wait for the
// effect, which may come after them, to be checked against its range.
struct Given {
  std::map<std::string, int> numbers;
  bool donor = false;
  bool rect = false;
  std::string rowSwitch;  // the switch that picks a row, when one was given
  // Tells presence, not value: a setting given as 0 still counts as given.
  bool Has(const OptionSpec& o) const {
    if (o.kind == Kind::RowSwitch) return rowSwitch == o.flag;
    if (o.kind == Kind::Donor) return donor;
    if (o.kind == Kind::Rect) return rect;
    return numbers.count(o.flag) > 0;
  }
};

// A whole number, all of `text`.
bool ParseWhole(const std::string& text, int* n) {
  // from_chars skips no spaces and takes no plus sign, but does accept a minus. It stops at the
  // first character that does not fit, so "12px" leaves `rest` short of `end` and is refused. A
  // number too large for int comes back as an error code.
  const char* end = text.data() + text.size();
  auto [rest, err] = std::from_chars(text.data(), end, *n);
  return err == std::errc() && rest == end && !text.empty();
}

// "X,Y,W,H": a corner that is not negative and a size of at least a pixel.
// Whether it lies inside the photo is the crop's to say, which knows its size.
std::string ParseRect(const std::string& value, cv::Rect* rect) {
  const std::string problem = "--rect needs X,Y,W,H, four whole numbers (a corner, then a width and height), not '" +
                              value + "'";
  int n[4];
  size_t from = 0;
  for (int i = 0; i < 4; ++i) {
    // The fourth number runs to the end of the text. In "10,20,300,400" the commas are at 2, 5 and
    // 9, and the last piece is 10 to 13. A fifth number fails too, since "4,5" is not a whole
    // number. A trailing comma leaves an empty piece, which ParseWhole refuses.
    const size_t comma = i < 3 ? value.find(',', from) : value.size();
    if (comma == std::string::npos || !ParseWhole(value.substr(from, comma - from), &n[i])) return problem;
    from = comma + 1;
  }
  if (n[0] < 0 || n[1] < 0) return "--rect's corner X,Y cannot be negative, as in '" + value + "'";
  if (n[2] < 1 || n[3] < 1) return "--rect's width and height must be at least 1 pixel, not as in '" + value + "'";
  *rect = cv::Rect(n[0], n[1], n[2], n[3]);
  return "";
}

// Records one option and returns what is wrong with it, or an empty string. Repeating an option is
// an error, except for --strip, where a second one changes nothing.
std::string SetOption(const OptionSpec& option, const std::string& value, Invocation* inv, Given* given) {
  const std::string& flag = option.flag;
  // Handled before the test for a missing metavar below, because row switches have none either and
  // would be taken for --strip.
  if (option.kind == Kind::RowSwitch) {
    if (!given->rowSwitch.empty())
      return given->rowSwitch == flag ? flag + " given twice" : given->rowSwitch + " and " + flag + " exclude each other";
    given->rowSwitch = flag;
    return "";
  }
  if (!option.metavar) {  // --strip
    inv->strip = true;
    return "";
  }
  // Catches "--donor=" as well as an empty argument after the flag.
  if (value.empty()) return flag + " needs a value";
  if (option.kind == Kind::OutDir) {
    if (inv->batch) return flag + " given twice";
    inv->batch = true;
    inv->outDir = value;
    return "";
  }
  if (option.kind == Kind::LongSide) {
    // 0 stands for "not given", which works because the smallest size accepted is 1.
    if (inv->longSide) return flag + " given twice";
    int n = 0;
    if (!ParseWhole(value, &n)) return flag + " needs a whole number, not '" + value + "'";
    if (n < kMinLongSide || n > kMaxLongSide)
      return flag + " is " + std::to_string(kMinLongSide) + " to " + std::to_string(kMaxLongSide) + ", not " + value;
    inv->longSide = n;
    return "";
  }
  if (given->Has(option)) return flag + " given twice";
  if (option.kind == Kind::Rect) {
    given->rect = true;
    return ParseRect(value, &inv->args.rect);
  }
  if (option.kind == Kind::Donor) {
    given->donor = true;
    inv->args.donor = value;
    return "";
  }
  int n = 0;
  // The range is the effect's to check, which names it.
  if (!ParseWhole(value, &n)) return flag + " needs a whole number, not '" + value + "'";
  given->numbers[flag] = n;
  return "";
}

}  // namespace

std::string ParseArguments(const std::vector<std::string>& args, Invocation* inv) {
  *inv = Invocation();
  // A pass of its own, so that help and version win over any mistake elsewhere on the line; the
  // first of them found decides. It does not know which words are values, so "--donor --help"
  // shows the help. After "--" such words are file names.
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
  Given given;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A lone "-" and an empty argument count as positional, not as options.
    if (optionsEnded || a.size() < 2 || a[0] != '-') {
      positional.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    // Only the first '=' splits, so "--donor=a=b.jpg" gives the value "a=b.jpg". Without one,
    // substr takes the whole argument as the flag.
    const size_t eq = a.find('=');
    const std::string flag = a.substr(0, eq);
    const OptionSpec* option = FindOptionIn(Options(), flag);
    if (!option) return "unknown option '" + a + "'";
    std::string value;
    if (!option->metavar) {
      if (eq != std::string::npos) return flag + " takes no value";
    } else if (eq != std::string::npos) {
      value = a.substr(eq + 1);
    } else {
      if (i + 1 >= args.size()) return flag + " needs a value";
      // The next argument is taken whatever it looks like, so "-3" reaches the number check
      // instead of being read as an option. Advancing `i` keeps it from being parsed again.
      value = args[++i];
    }
    std::string problem = SetOption(*option, value, inv, &given);
    if (!problem.empty()) return problem;
  }

  if (positional.empty()) return "no effect given";
  // Looked up only after the whole line is read, so options may stand before the effect's name.
  inv->effect = fx::FindEffect(positional[0]);
  if (!inv->effect) {
    std::string names;
    for (const fx::Effect& e : fx::Effects())
      if (!e.cliSwitch) names += std::string(names.empty() ? "" : ", ") + e.cliName;
    return "unknown effect '" + positional[0] + "'; the effects are " + names;
  }
  // The switch replaces the plain row by its own one, so the checks below use the settings and
  // needs of the row that will run.
  if (!given.rowSwitch.empty()) {
    const fx::Effect* row = fx::FindEffect(positional[0], given.rowSwitch);
    if (!row) return "effect '" + positional[0] + "' takes no " + given.rowSwitch;
    inv->effect = row;
  }
  const fx::Effect& effect = *inv->effect;

  for (const OptionSpec& o : Options()) {
    // General options suit every effect, and a row switch was already proved by the lookup above.
    if (!IsEffectOption(o) || o.kind == Kind::RowSwitch) continue;
    // Problems are found in the table's order, not in that of the command line.
    if (given.Has(o) && !Takes(effect, o)) return "effect '" + std::string(effect.cliName) + "' takes no " + o.flag;
    if (Needs(effect, o) && !given.Has(o))
      return "effect '" + std::string(effect.cliName) + "' needs " + o.flag + " " + o.metavar;
  }
  // Each setting has the range of the window's control; anything else is
  // refused rather than quietly clamped.
  for (const fx::IntSetting* setting : effect.settings) {
    const auto number = given.numbers.find(setting->flag);
    if (number == given.numbers.end()) continue;
    if (!setting->Accepts(number->second))
      return std::string(setting->flag) + " for '" + effect.cliName + "' is " + std::to_string(setting->min) +
             " to " + std::to_string(setting->max) + ", not " + std::to_string(number->second);
    inv->args.Set(*setting, number->second);
  }

  // The first positional is the effect. "EFFECT a.jpg b.jpg" with --out-dir gives two inputs;
  // without it, a.jpg is the input and b.jpg the output.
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

// Effect options come from the table, all in brackets, even those that some effects need.
// --long-side and --strip are written by hand, and --out-dir appears only in the second form.
// `options` ends in a newline, which closes both usage lines.
std::string SynopsisText() {
  std::string options;
  for (const OptionSpec& o : Options())
    if (IsEffectOption(o)) options += " [" + o.flag + (o.metavar ? std::string(" ") + o.metavar : "") + "]";
  options += " [--long-side N] [--strip]\n";
  return "Usage:\n"
         "  orlena-fx EFFECT INPUT OUTPUT" + options +
         "  orlena-fx EFFECT --out-dir DIR INPUT..." + options +
         "  orlena-fx --help | --version\n";
}

// ORLENA_VERSION must be a string literal, since it is joined to its neighbours at compile time.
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
      "profile, WebP the EXIF and XMP, BMP none. With --long-side N each result\n"
      "is scaled so that its longest side is N pixels, averaged over each new\n"
      "pixel's area when reducing; its metadata then gives the new size.\n"
      "\n"
      "The turns, the mirror and the crop move the photo's pixels without\n"
      "resampling them; the output's EXIF orientation is 1 (upright) and its\n"
      "sizes are the new ones. A --rect that does not lie inside the photo fails\n"
      "that photo, naming its size.\n"
      "\n"
      "An OUTPUT that is its own INPUT (the same file under any name, a link\n"
      "included, or --out-dir naming the INPUT's own folder) sends the original to\n"
      "the desktop's Trash once the new file is complete, where a file manager\n"
      "restores it from; where no trash can take it, the original is replaced.\n"
      "Either way one line on standard error says which.\n"
      "\n"
      "Effects:\n";
  for (const fx::Effect& e : fx::Effects()) {
    std::string line = std::string("  ") + e.cliName + (e.cliSwitch ? std::string(" ") + e.cliSwitch : "");
    // Pads to column 18 but leaves at least two spaces: a line of 15 characters grows to 18, one
    // of 20 to 22.
    line.resize(std::max<size_t>(line.size() + 2, 18), ' ');
    text += line + e.summary;
    for (const fx::IntSetting* s : e.settings)
      text += ", " + std::string(s->flag) + " " + std::to_string(s->min) + " to " + std::to_string(s->max) +
              ", default " + std::to_string(s->byDefault);
    text += "\n";
  }
  text += "\nOptions:\n";
  for (const OptionSpec& o : Options()) {
    std::string line = "  " + o.flag + (o.metavar ? std::string(" ") + o.metavar : "");
    line.resize(std::max<size_t>(line.size() + 2, 18), ' ');
    text += line + o.help;
    // A row switch gets no list of takers, as its help text already names its effect.
    if (IsEffectOption(o) && o.kind != Kind::RowSwitch) text += " (taken by: " + TakersOf(o) + ")";
    text += "\n";
  }
  text +=
      "\n"
      "Exit status: 0 when every output was written, 1 when a file could not be\n"
      "read or written (each named on standard error), 2 for a usage error.\n";
  return text;
}

}  // namespace cli
