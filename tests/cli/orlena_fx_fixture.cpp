/*
 * Gives each test a scratch folder and runs the built orlena-fx as a child process, handing back
 * its exit status and what it printed. SetUp makes the folder that the other methods work in, and
 * TearDown deletes it. Tool catches the child's output in two hidden files there and removes them
 * after reading, so that Listing does not show them.
 */
#include "tests/cli/orlena_fx_fixture.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, just as an empty one does.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int CountLines(const std::string& text, const std::string& prefix) {
  int n = 0;
  std::istringstream lines(text);
  // Searching backwards from position 0 can only match at the very start of the line.
  for (std::string line; std::getline(lines, line);) n += line.rfind(prefix, 0) == 0;
  return n;
}

void OrlenaFx::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "orlena-fx-test-XXXXXX").string();
  // mkdtemp writes the folder's final name over the X's, so it needs a string it may change.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  dir_ = pattern;
}

void OrlenaFx::TearDown() {
  // A folder without write permission could not be emptied. This reaches the scratch folder only,
  // so tests must unlock subfolders themselves.
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
  fs::remove_all(dir_);
}

std::string OrlenaFx::Path(const std::string& name) const { return (fs::path(dir_) / name).string(); }

ToolRun OrlenaFx::Tool(const std::vector<std::string>& args, rlim_t fileLimit) const {
  std::vector<std::string> all = {ORLENA_FX};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into `all`, which must stay unchanged until the child has started.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string outPath = dir_ + "/.stdout", errPath = dir_ + "/.stderr";

  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Set in the child, so the test process keeps its own limit.
    if (fileLimit > 0) {
      struct rlimit limit = {fileLimit, fileLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ToolRun run;
  int status = 0;
  // A child killed by signal 9 reports 137; if fork or waitpid fails, the status stays -1.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = Slurp(outPath);
  run.err = Slurp(errPath);
  fs::remove(outPath);
  fs::remove(errPath);
  return run;
}

std::vector<std::string> OrlenaFx::Listing() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}
