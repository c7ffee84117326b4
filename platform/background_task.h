#pragma once
// Work a window does not wait for (a picture it will show once made): the
// job runs on a thread of its own while the window takes input as usual,
// and its result comes back to the window's thread, through the window's
// handler guard. Nothing is held or blocked meanwhile, unlike
// RunWithProgress; the caller drops a result that came too late.
//
// The job gets copies of what it reads and hands back a value: it never
// touches the window or what the window holds.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CDialogEx;

// Runs `job` off the window's thread, then `then` on it. `then` runs
// inside `window`'s CallHandler as `action`, and not at all when the
// window has gone meanwhile. Jobs run one after another, in the order
// given.
void RunInBackgroundJob(CDialogEx& window, const char* action, std::function<std::function<void()>()> job);

// `done` gets what `job` returned, or nothing when the job threw; the
// exception is then thrown again inside the guard, once `done` returned,
// where it is reported as any handler's failure.
template <class Job, class Done>
void RunInBackground(CDialogEx& window, const char* action, Job job, Done done) {
  RunInBackgroundJob(window, action, [job = std::move(job), done = std::move(done)]() mutable {
    using Result = decltype(job());
    auto result = std::make_shared<std::optional<Result>>();
    std::exception_ptr failure;
    try {
      result->emplace(job());
    } catch (...) {
      failure = std::current_exception();
    }
    return std::function<void()>([result, failure, done = std::move(done)]() mutable {
      done(std::move(*result));
      if (failure) std::rethrow_exception(failure);
    });
  });
}
