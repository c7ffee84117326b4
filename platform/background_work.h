#pragma once
// Long work of a window (reading, rendering, writing a photo) on a thread of
// its own, while the window keeps repainting: the wait cursor at once, and
// after half a second a bar in the window that says what is happening,
// with "Cancel". Input meant for the window is held meanwhile, so no click
// or key lands on a state older than the work's result; Escape cancels.
// Closing the window meanwhile waits for the work and then closes it.
#include <functional>
#include <string>

#include "platform/wnd.h"

// Tells the work whether the user has cancelled it; work asks where
// stopping leaves nothing half done.
using CancelCheck = std::function<bool()>;

// Runs `work` on another thread and returns once it has returned; an
// exception it throws is thrown again here. `what` is the bar's text, e.g.
// "Saving "IMG_0042.heic"…". When the program is ended meanwhile (its
// event loops end), the work is told to cancel and is waited for.
void RunWithProgress(CWnd& window, const std::string& what, const std::function<void(const CancelCheck&)>& work);

// Tests watch the bar appear through this: called with its text when shown.
void SetProgressObserver(std::function<void(const std::string& what)> observer);
