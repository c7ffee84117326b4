/*
 * Sets how many workers and cores the benchmarks run with, and parses the list of counts to try.
 * The starting core mask is read once and kept, so a later, larger count can widen the mask again
 * after a smaller one.
 */
#include "bench/threads.h"

#include <sched.h>

#include <sstream>

#include <opencv2/core/utility.hpp>

namespace bench {
namespace {

// The mask the process started with, taken before any UseThreads narrows it.
const cpu_set_t& StartingCores() {
  static const cpu_set_t cores = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) CPU_SET(0, &set);
    return set;
  }();
  return cores;
}

int current = 0;

}  // namespace

int AllCores() { return CPU_COUNT(&StartingCores()); }

std::vector<int> ParseThreadCounts(const std::string& list) {
  std::vector<int> counts;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    if (item == "all") {
      counts.push_back(AllCores());
      continue;
    }
    std::size_t used = 0;
    int n = 0;
    try {
      n = std::stoi(item, &used);
    } catch (const std::exception&) {
      return {};
    }
    // Parsing stops at the first non-digit, so "4x" uses 1 of 2 characters and voids the whole
    // list.
    if (used != item.size() || n < 1) return {};
    counts.push_back(n);
  }
  return counts;
}

void UseThreads(int n) {
  const cpu_set_t& all = StartingCores();
  cpu_set_t some;
  CPU_ZERO(&some);
  int taken = 0;
  // With cores 2, 3 and 6 allowed, n = 2 picks 2 and 3.
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < n; ++cpu)
    if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &some), ++taken;
  sched_setaffinity(0, sizeof some, &some);
  cv::setNumThreads(n);
  current = n;
}

int Threads() { return current > 0 ? current : AllCores(); }

}  // namespace bench
