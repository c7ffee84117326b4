#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

namespace {

struct Child {
  int status = -1;  // as waitpid gives it; -1 when it could not start
};

// The path of this binary; "" when it cannot be told.
std::string ThisBinary() {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  return n <= 0 ? std::string() : std::string(self, static_cast<std::size_t>(n));
}

// Runs `command` as `uid`:`gid` through setpriv, with HOME, TMPDIR and
// XDG_RUNTIME_DIR in `scratch`, which that user owns.
Child RunAs(uid_t uid, gid_t gid, const std::string& scratch, const std::vector<std::string>& command) {
  std::vector<std::string> argv = {"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
                                   "--clear-groups", "--"};
  argv.insert(argv.end(), command.begin(), command.end());
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // Root's folders are not the child's; XML output is asked for below.
    if (name == "HOME" || name == "TMPDIR" || name == "XDG_RUNTIME_DIR" || name == "GTEST_OUTPUT" ||
        (name.rfind("XDG_", 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, "_HOME") == 0))
      continue;
    env.push_back(entry);
  }
  for (const char* name : {"HOME=", "TMPDIR=", "XDG_RUNTIME_DIR="}) env.push_back(name + scratch);
  auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
  };
  std::vector<char*> argp = pointers(argv), envp = pointers(env);
  pid_t pid;
  if (::posix_spawnp(&pid, "setpriv", nullptr, nullptr, argp.data(), envp.data()) != 0) return {};
  Child child;
  if (::waitpid(pid, &child.status, 0) != pid) child.status = -1;
  return child;
}

bool Succeeded(const Child& child) { return child.status != -1 && WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0; }

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void Skip(const std::string& why) { GTEST_SKIP() << why; }

}  // namespace

bool RanAsUnprivilegedUser() {
  if (::geteuid() != 0) return false;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  const struct passwd* nobody = ::getpwnam("nobody");
  const struct group* nogroup = ::getgrnam("nogroup");
  if (!nobody) {
    Skip("the suite runs as root, and there is no user \"nobody\" to run this test as");
    return true;
  }
  const gid_t gid = nogroup ? nogroup->gr_gid : nobody->pw_gid;

  // A folder of the child's own for its home, its temporary files and the
  // report of its run.
  std::string scratch = "/tmp/orlena-unprivileged-XXXXXX";
  if (!::mkdtemp(scratch.data())) {
    Skip("the suite runs as root, and no folder for the user \"nobody\" could be made under /tmp");
    return true;
  }
  if (::chown(scratch.c_str(), nobody->pw_uid, gid) != 0) {
    std::filesystem::remove_all(scratch);
    Skip("the suite runs as root, and the folder for the user \"nobody\" could not be given to it");
    return true;
  }
  const std::string self = ThisBinary();
  // Can "nobody" reach this binary's folder, where the programs the tests
  // start lie too? setpriv may run the binary itself even where its path
  // is closed to "nobody", so the path is looked up as "nobody" would.
  if (self.empty() || !Succeeded(RunAs(nobody->pw_uid, gid, scratch, {"test", "-x", self}))) {
    std::filesystem::remove_all(scratch);
    Skip("the suite runs as root, and the user \"nobody\" cannot reach this binary (is setpriv missing, or a "
         "folder on the way to the build folder closed to other users?)");
    return true;
  }
  const std::string report = scratch + "/report.xml";
  const Child child =
      RunAs(nobody->pw_uid, gid, scratch, {self, "--gtest_filter=" + name, "--gtest_output=xml:" + report});
  const std::string xml = Slurp(report);
  std::filesystem::remove_all(scratch);
  // The one test ran to its end, as the report of the child's run says.
  const bool ran = Count(xml, "<testcase ") == 1 && Count(xml, "<failure") == 0;
  if (Succeeded(child) && ran && xml.find("result=\"skipped\"") != std::string::npos) {
    Skip("skipped when run as the user \"nobody\"");
  } else if (!Succeeded(child) || !ran || xml.find("result=\"completed\"") == std::string::npos) {
    ADD_FAILURE() << "run again as the user \"nobody\" (its output is above), the test failed";
  }
  return true;
}

}  // namespace testing_support
