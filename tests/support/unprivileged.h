#pragma once
// Tests of what a user meets without root's powers (an unreadable photo, a
// read-only file or folder) show nothing when run as root, who reads and
// writes everything; CI runs the suite as root.

namespace testing_support {

// Called first by such a test. When this process is root, runs the running
// test again in a child process of this binary as the user "nobody"
// (setpriv), reports the child's failures here, and returns true: the
// caller then returns at once, its outcome being the child's. When no child
// can run as "nobody", the test is skipped with the reason. False when this
// process is not root: the test runs here.
bool RanAsUnprivilegedUser();

}  // namespace testing_support
