#pragma once
// Median wall-clock time of a callable, for the benchmark programs.
#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

template <typename F>
double MedianMs(F&& f, int runs = 9) {
  f();  // warm caches and lazy initialisation
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::nth_element(ms.begin(), ms.begin() + runs / 2, ms.end());
  return ms[runs / 2];
}

}  // namespace bench
