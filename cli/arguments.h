#pragma once
// The command line of orlena-fx, with one option per setting of the table's
// rows (--brush N today):
//   orlena-fx EFFECT INPUT OUTPUT [--brush N] [--donor PATH] [--rect X,Y,W,H] [--long-side N] [--strip]
//   orlena-fx EFFECT --out-dir DIR INPUT... [same options]
//   orlena-fx --help
//   orlena-fx --version
#include <string>
#include <vector>

#include "effect_table/effect_table.h"

namespace cli {

struct Invocation {
  bool help = false;
  bool version = false;
  const fx::Effect* effect = nullptr;
  std::vector<std::string> inputs;
  std::string output;  // the single-file form
  bool batch = false;  // --out-dir given
  std::string outDir;
  bool strip = false;  // --strip: the outputs carry no metadata
  int longSide = 0;    // --long-side N: each result scaled to that longest side; 0 for its own size
  fx::EffectArgs args;
};

// Fills `invocation` from the arguments after the program name. Returns an
// empty string, or what is wrong with the command line.
std::string ParseArguments(const std::vector<std::string>& args, Invocation* invocation);

// The usage lines.
std::string SynopsisText();

// The full help: usage lines, then the effects of the table and their options.
std::string UsageText();

// "orlena-fx VERSION", the version the build gives the project.
std::string VersionText();

}  // namespace cli
