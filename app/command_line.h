#pragma once
// What `orlena` is asked to do on its command line:
//   orlena [PHOTO] [--camera SOURCE]...
//   orlena --help | --version
#include <string>
#include <vector>

struct CommandLine {
  bool help = false;
  bool version = false;
  std::string photo;         // opened at start, as "Open" would; empty for none
  // Listed first in the camera window, the first shown unless another
  // camera was chosen before; empty for the system's cameras alone.
  std::vector<std::string> cameraSources;
  std::string problem;       // what is wrong with the command line; empty when nothing
};

// From the arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string CommandLineHelp();
std::string VersionLine();
