#pragma once
// The command line of orlena-fx:
//   orlena-fx EFFECT INPUT OUTPUT [--brush N] [--donor PATH] [--strip]
//   orlena-fx EFFECT --out-dir DIR INPUT... [--brush N] [--donor PATH] [--strip]
//   orlena-fx --help
#include <string>
#include <vector>

#include "cli/effect_table.h"

namespace cli {

struct Invocation {
  bool help = false;
  const Effect* effect = nullptr;
  std::vector<std::string> inputs;
  std::string output;  // the single-file form
  bool batch = false;  // --out-dir given
  std::string outDir;
  bool strip = false;  // --strip: the outputs carry no metadata
  EffectArgs args;
};

// Fills `invocation` from the arguments after the program name. Returns an
// empty string, or what is wrong with the command line.
std::string ParseArguments(const std::vector<std::string>& args, Invocation* invocation);

// The three usage lines.
std::string SynopsisText();

// The full help: usage lines, then the effects of the table and their options.
std::string UsageText();

}  // namespace cli
