/*
 * Sorts a captured exception by rethrowing it into a chain of catch clauses, each of which builds
 * its message around the same action phrase.
 */
#include "platform/handler_failure.h"

#include <new>
#include <opencv2/core.hpp>

std::string HandlerFailureText(const char* action, std::exception_ptr failure) {
  const std::string what = action ? action : "finish this action";
  const std::string unchanged = " Nothing was changed.";
  const std::string noMemory = "There is not enough memory to " + what + "." + unchanged +
                               " Closing other programs or using a smaller photo may help.";
  try {
    // `failure` must hold an exception. The std::exception clause has to stay below the first two,
    // whose types derive from it.
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return noMemory;
  } catch (const cv::Exception& e) {
    // OpenCV's allocator reports a failed allocation as its own error.
    if (e.code == cv::Error::StsNoMem) return noMemory;
    // `err` is the bare reason; `what()` wraps it in OpenCV's version, source file and line.
    return "Could not " + what + ": " + (e.err.empty() ? std::string(e.what()) : e.err) + "." + unchanged;
  } catch (const std::exception& e) {
    return "Could not " + what + ": " + e.what() + "." + unchanged;
  } catch (...) {
    return "Could not " + what + " because of an unexpected error." + unchanged;
  }
}
