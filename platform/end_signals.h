#pragma once
// Ending the program from outside it: SIGTERM (logout, shutdown), SIGINT
// (Ctrl+C in the terminal that started it) and SIGHUP (that terminal
// closed).
#include <functional>

// From now on those signals run `onSignal` on the user-interface thread,
// in whatever event loop runs (a modal dialog's, a message box's), instead
// of killing the process where it stands. The handler itself only wakes
// the event loop, the one thing a signal handler may safely do. A signal
// ignored when the program started (nohup) stays ignored.
void CallOnEndSignal(std::function<void()> onSignal);

// Ends every event loop that runs, innermost first, and keeps new ones from
// starting: each modal dialog and message box returns at once, as if
// closed without an answer, and the program unwinds to its end.
void EndEveryEventLoop();
