#pragma once
#include <ostream>

#include "cli/arguments.h"

namespace cli {

// Runs the invocation's effect over its files, reporting on `log`: one line
// per failure naming the file and the reason, one per output written
// without the metadata its input had, and in the --out-dir form one
// progress line per file. Returns 0 when every output was written, else 1.
int ApplyToFiles(const Invocation& invocation, std::ostream& log);

}  // namespace cli
