#pragma once
// Long work of a window (reading, rendering, writing a photo) on the
// program's one worker thread, while the window keeps repainting: the wait
// cursor at once, and after half a second a bar in the window that says
// what is happening, with "Cancel" where the work can be cancelled. The
// window's controls are shown disabled meanwhile and input meant for the
// window is held, so no click or key lands on a state older than the
// work's result; other windows (a message box that opens meanwhile) take
// their input as usual. Closing the window meanwhile waits for the work and
// then closes it.
//
// A job gets copies of what it reads and hands back a value: it never
// touches the window or what the window holds, so only the window's thread
// does.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/wnd.h"

// Tells the work whether the user has cancelled it; work asks where
// stopping leaves nothing half done.
using CancelCheck = std::function<bool()>;

// Whether the bar offers "Cancel" (and Escape cancels): only for work that
// stops when asked, or whose result the caller then drops.
enum class Cancel { kOffered, kNotOffered };

// What a job handed back, and whether the user cancelled it (or the program
// was ended) while it ran: the caller decides what a cancelled result is
// worth. A save that finished before it saw the cancel has still written.
template <class Result>
struct WorkOutcome {
  Result result;
  bool cancelled;
};

// Runs `job` on the worker thread and returns once it has returned; an
// exception it throws is thrown again here. `what` is the bar's text, e.g.
// "Saving "IMG_0042.heic"…". When the program is ended meanwhile (its
// event loops end), the job is told to cancel and is waited for.
bool RunJobWithProgress(CWnd& window, const std::string& what, Cancel cancel,
                        const std::function<void(const CancelCheck&)>& job);

template <class Job>
auto RunWithProgress(CWnd& window, const std::string& what, Cancel cancel, Job job)
    -> WorkOutcome<decltype(job(CancelCheck()))> {
  using Result = decltype(job(CancelCheck()));
  std::optional<Result> result;
  const bool cancelled =
      RunJobWithProgress(window, what, cancel, [&result, &job](const CancelCheck& check) { result.emplace(job(check)); });
  return {std::move(*result), cancelled};
}

// Tests watch the bar appear through this: called with its text when shown.
void SetProgressObserver(std::function<void(const std::string& what)> observer);

// Tests hold every job at this gate: it is called on the worker thread
// before the job starts, and the job waits until it returns. A test opens
// the gate itself, so that what it does meanwhile lands while the job runs
// on any machine, however fast.
void SetWorkGate(std::function<void()> gate);
