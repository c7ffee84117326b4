#pragma once
// The process's resident memory, for the rows that measure a fresh process.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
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

// What a fresh process of the benchmark itself measured: it is run with
// `arguments` (its own executable before them) and prints its time, its
// peak above its start and the photo's decoded size. `ms` is -1 when it
// failed.
struct FreshProcessPeak {
  double ms = -1.0, peakKb = -1.0, photoKb = -1.0;
  // "peak N MB above <from> = Fx the photo"; empty when it failed.
  std::string Text(const char* from) const {
    if (ms < 0) return "";
    char what[128];
    std::snprintf(what, sizeof what, "peak %.0f MB above %s = %.1fx the photo", peakKb / 1024.0, from,
                  peakKb / photoKb);
    return what;
  }
  bool Within(double timesThePhoto) const { return ms >= 0 && peakKb <= timesThePhoto * photoKb; }
};

inline FreshProcessPeak MeasureInFreshProcess(const std::string& arguments) {
  FreshProcessPeak peak;
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return peak;
  self[length] = '\0';
  const std::string command = std::string(self) + " " + arguments;
  if (std::FILE* child = ::popen(command.c_str(), "r")) {
    if (std::fscanf(child, "%lf %lf %lf", &peak.ms, &peak.peakKb, &peak.photoKb) != 3) peak.ms = -1.0;
    if (::pclose(child) != 0) peak.ms = -1.0;
  }
  return peak;
}

}  // namespace bench
