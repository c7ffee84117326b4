/*
 * Each test gets two fresh scratch folders, one for its files and one as the home of the program
 * it runs. Tool starts the program as a child process with its output sent to files, waits for it,
 * and hands back exit status and text. SetUp must have filled the paths before Tool runs, and
 * TearDown deletes both folders.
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

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int CountLines(const std::string& text, const std::string& prefix) {
  int n = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) n += line.rfind(prefix, 0) == 0;
  return n;
}

namespace {

std::string MakeScratchFolder(const std::string& kind) {
  std::string pattern = (fs::temp_directory_path() / ("orlena-fx-" + kind + "-XXXXXX")).string();
  // mkdtemp writes the chosen name over the X's inside pattern itself, so pattern is then the real
  // path. Failure gives an empty string, which SetUp asserts against.
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

void OrlenaFx::SetUp() {
  dir_ = MakeScratchFolder("test");
  ASSERT_FALSE(dir_.empty());
  // Beside the scratch folder, on the same file system, so that what goes
  // to the Trash goes to this home's and not to the user's.
  home_ = MakeScratchFolder("home");
  ASSERT_FALSE(home_.empty());
  dataHome_ = home_ + "/.local/share";
}

void OrlenaFx::TearDown() {
  for (const std::string& folder : {dir_, home_}) {
    // TearDown also runs after SetUp has failed, when a path may still be empty.
    if (folder.empty()) continue;
    // A test may have locked the folder. Rights are added back here to the top folder alone, so a
    // test that locks a subfolder must unlock it itself.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder);
  }
}

std::string OrlenaFx::Path(const std::string& name) const { return (fs::path(dir_) / name).string(); }

ToolRun OrlenaFx::Tool(const std::vector<std::string>& args, rlim_t fileLimit) const {
  std::vector<std::string> all = {ORLENA_FX};
  all.insert(all.end(), args.begin(), args.end());
  // These pointers aim into the strings of `all`, which must not change from here on.
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = {"HOME=" + home_, "XDG_DATA_HOME=" + dataHome_};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // The inherited values are dropped, so the child finds one HOME and one XDG_DATA_HOME.
    if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_DATA_HOME=", 0) != 0) environment.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string outPath = dir_ + "/.stdout", errPath = dir_ + "/.stderr";

  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit leaves the child without running the test process's exit handlers or flushing its
    // copied buffers. 126 means the redirections failed, 127 that the program could not be
    // started.
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Set in the child, so the test process keeps its own limit. The cap covers the child's
    // .stdout and .stderr too.
    if (fileLimit > 0) {
      struct rlimit limit = {fileLimit, fileLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ToolRun run;
  int status = 0;
  // A child killed by signal 11 is reported as 139. When fork or waitpid fails, the status stays
  // -1.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = Slurp(outPath);
  run.err = Slurp(errPath);
  // Both files lie in dir_ and must go before Listing is called, or they would look like something
  // the program left behind.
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
