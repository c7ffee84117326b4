#pragma once
// The process's resident memory, for the rows that measure a fresh process.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace bench {

// A line of /proc/self/status in kilobytes ("VmHWM:" the peak, "VmRSS:" now); -1 when absent.
inline long StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  const std::string prefix(key);
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

inline long PeakKb() { return StatusKb("VmHWM:"); }

// The peak starts again from what the process holds now.
inline void ResetPeak() {
  const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
  if (fd < 0) return;
  (void)!::write(fd, "5", 1);
  ::close(fd);
}

}  // namespace bench
