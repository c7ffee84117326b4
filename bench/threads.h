#pragma once
// The worker count the rows run with: OpenCV's pool, which our effects split
// their work by (cv::getNumThreads), and the cores the processes the rows
// start may use.
#include <string>
#include <vector>

namespace bench {

// "1,2,all" as counts, "all" being every core this process may use; empty
// when the list names no count of at least one.
std::vector<int> ParseThreadCounts(const std::string& list);

// Every core this process could use when it started.
int AllCores();

// From now on OpenCV's pool has `n` workers, and the processes this thread
// starts may run on its first `n` cores only (they inherit the mask).
void UseThreads(int n);

// The count of the last UseThreads, or AllCores() before any.
int Threads();

}  // namespace bench
