/*
 * Times whole child processes by spawning them without a shell, throwing their output away and
 * waiting for them on a steady clock. One function does the spawning; the others call it
 * repeatedly, after a warm-up run that is not counted, and take the median. A failure of any kind
 * comes back as -1.0, which callers must test before using a time.
 */
#include "bench/timing.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace bench {

double ProcessMs(const std::vector<std::string>& argv) { return ProcessMs(argv, true, false); }

// `toExit` picks which time is returned, the exit or the first byte on stdout; the latter needs
// `toFirstOutput` and is -1.0 if nothing was printed. `argv` must not be empty, as its first entry
// names the program.
double ProcessMs(const std::vector<std::string>& argv, bool toExit, bool toFirstOutput) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int out[2] = {-1, -1};
  // O_CLOEXEC keeps both pipe ends out of the child; the copy made on descriptor 1 does not carry
  // the flag and stays open.
  if (toFirstOutput && pipe2(out, O_CLOEXEC) != 0) return -1.0;
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  if (toFirstOutput)
    posix_spawn_file_actions_adddup2(&io, out[1], 1);
  else
    posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);

  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, args[0], &io, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&io);
  double firstOutput = -1.0;
  if (toFirstOutput) {
    // While this process held the write end, read would never report the end of output. The loop
    // reads on after the first byte so that a full pipe cannot block the child.
    close(out[1]);
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0 && firstOutput < 0) firstOutput = ElapsedMs(t0);
      if (n <= 0) break;
    }
    close(out[0]);
  }
  // Checked only now so that the pipe is closed after a failed start as well.
  if (started != 0) return -1.0;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1.0;
  }
  const double ms = ElapsedMs(t0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  return toExit ? ms : firstOutput;
}

std::pair<double, double> PairedProcessMedianMs(const std::vector<std::string>& ours,
                                                const std::vector<std::string>& peer, int runs,
                                                bool toFirstOutput) {
  const bool toExit = !toFirstOutput;
  const double oursWarm = ProcessMs(ours, toExit, toFirstOutput);
  const double peerWarm = ProcessMs(peer, toExit, toFirstOutput);
  bool oursOk = oursWarm >= 0;
  bool peerOk = peerWarm >= 0;
  // The warm-up pair sets how many runs fit the budget: 100 ms a pair gives 1500 / 100 = 15 runs,
  // 10 ms gives 150, cut to 31. `runs` is the least.
  const double pairMs = std::max(oursWarm, 0.0) + std::max(peerWarm, 0.0);
  constexpr double kBudgetMs = 1500;
  constexpr int kMostRuns = 31;
  if (pairMs > 0) runs = std::max(runs, std::min(kMostRuns, static_cast<int>(kBudgetMs / pairMs)));
  std::vector<double> a, b;
  // The sides take turns, so a drift in the machine's speed touches both. A side that fails drops
  // out with -1.0 while the other carries on.
  for (int i = 0; i < runs && (oursOk || peerOk); ++i) {
    if (oursOk) {
      const double t = ProcessMs(ours, toExit, toFirstOutput);
      oursOk = t >= 0;
      a.push_back(t);
    }
    if (peerOk) {
      const double t = ProcessMs(peer, toExit, toFirstOutput);
      peerOk = t >= 0;
      b.push_back(t);
    }
  }
  return {oursOk ? Median(a) : -1.0, peerOk ? Median(b) : -1.0};
}

// One failed run gives up the whole measurement.
double ProcessMedianMs(const std::vector<std::string>& argv, int runs) {
  if (ProcessMs(argv) < 0) return -1.0;
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const double t = ProcessMs(argv);
    if (t < 0) return -1.0;
    ms.push_back(t);
  }
  return Median(ms);
}

}  // namespace bench
