#pragma once
// Running the tools that check our files (exiv2, exiftool, heif-enc,
// convert) from a test.
#include <stdio.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace testing_support {

// `path` between single quotes, for a shell command line.
inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The standard output of `command`, byte for byte. With `mustSucceed`, a
// non-zero exit throws; some tools say "nothing found" that way.
inline std::string RunCommand(const std::string& command, bool mustSucceed) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (::pclose(pipe) != 0 && mustSucceed) throw std::runtime_error("failed: " + command + "\n" + out);
  return out;
}

}  // namespace testing_support
