#include "bench/timing.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench {

double ProcessMs(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);

  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, args[0], &io, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&io);
  if (started != 0) return -1.0;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1.0;
  }
  const double ms = ElapsedMs(t0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1.0;
}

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
