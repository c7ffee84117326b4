#pragma once
// Median wall-clock times for the benchmark programs.
#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace bench {

inline double ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

inline double Median(std::vector<double> ms) {
  if (ms.empty()) return -1.0;
  std::sort(ms.begin(), ms.end());
  const std::size_t n = ms.size();
  return n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2.0;
}

// Runs f once to warm caches and lazy initialisation, then as often as about
// budgetMs allows (at least minRuns, at most maxRuns) and returns the median.
template <typename F>
double MedianMs(F&& f, double budgetMs = 1500.0, int minRuns = 5, int maxRuns = 31) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  const double first = std::max(ElapsedMs(t0), 1e-3);
  const int runs = std::clamp(static_cast<int>(budgetMs / first), minRuns, maxRuns);
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto t = std::chrono::steady_clock::now();
    f();
    ms.push_back(ElapsedMs(t));
  }
  return Median(ms);
}

// Medians of f and g timed in turns, so that a drift in the machine's speed
// weighs on both alike: for comparing an operation with the calls it is
// made of.
template <typename F, typename G>
std::pair<double, double> PairedMedianMs(F&& f, G&& g, double budgetMs = 3000.0, int minRuns = 5,
                                         int maxRuns = 31) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  g();
  const double first = std::max(ElapsedMs(t0), 1e-3);
  const int runs = std::clamp(static_cast<int>(budgetMs / first), minRuns, maxRuns);
  std::vector<double> fs, gs;
  for (int i = 0; i < runs; ++i) {
    t0 = std::chrono::steady_clock::now();
    f();
    fs.push_back(ElapsedMs(t0));
    t0 = std::chrono::steady_clock::now();
    g();
    gs.push_back(ElapsedMs(t0));
  }
  return {Median(fs), Median(gs)};
}

// Wall-clock time of one whole process (fork, exec, run, exit), its output
// discarded; negative when it could not start or did not exit with 0.
double ProcessMs(const std::vector<std::string>& argv);

// Median of `runs` whole-process times after one warm-up run; negative when
// any run failed.
double ProcessMedianMs(const std::vector<std::string>& argv, int runs);

// Time from spawning the process to the first byte it writes to its
// standard output (for a program that prints at once, the time its start-up
// takes to reach main), or to its exit when `toExit`; negative on failure.
double ProcessMs(const std::vector<std::string>& argv, bool toExit, bool toFirstOutput);

// Medians of two whole processes run in turns, after one warm-up run of
// each, so that a drift in the machine's speed weighs on both alike;
// negative for one that failed. At least `runs` times each, and more (up to
// 31) while the pairs fit in about 1.5 s: a process of 20 ms varies by a
// few, so short ones need many runs for a steady median.
std::pair<double, double> PairedProcessMedianMs(const std::vector<std::string>& ours,
                                                const std::vector<std::string>& peer, int runs,
                                                bool toFirstOutput = false);

}  // namespace bench
