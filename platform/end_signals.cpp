#include "platform/end_signals.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdint>

namespace {

int g_wakeFd = -1;
std::function<void()> g_onSignal;

// Async-signal-safe: one write to an eventfd, errno as it was.
void WakeEventLoop(int) {
  const int saved = errno;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_wakeFd, &one, sizeof one);
  errno = saved;
}

}  // namespace

void CallOnEndSignal(std::function<void()> onSignal) {
  g_onSignal = std::move(onSignal);
  if (g_wakeFd >= 0) return;
  g_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (g_wakeFd < 0) return;  // the signals keep their default: the program ends as before
  auto* notifier = new QSocketNotifier(g_wakeFd, QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(g_wakeFd, &count, sizeof count);
    if (g_onSignal) g_onSignal();
  });
  struct sigaction action = {};
  action.sa_handler = WakeEventLoop;
  sigemptyset(&action.sa_mask);
  // Reads and writes in progress go on undisturbed; the same signal again
  // (a second Ctrl+C while a long recording is being finished) ends the
  // process at once, and the next start mends that recording.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // Ignored when started (nohup, a background job of a script): the user
    // asked for the program to outlive it.
    struct sigaction before;
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

// QCoreApplication::exit ends every event loop of the thread, nested ones
// included, and makes every later QEventLoop::exec return at once.
void EndEveryEventLoop() {
  QCoreApplication::exit(0);
}
