#pragma once
// A recording goes to a temporary file beside Video.avi and replaces it only
// once it is known to be whole, so a failed recording never costs the
// previous video.
#include <string>

// True when the AVI file at `path` is whole: its RIFF chunks, whose sizes
// the writer fills in when it closes the file, cover the file exactly. A
// writer that ran out of disk leaves them unfilled or pointing past the end.
bool IsCompleteAvi(const std::string& path, std::string* error);
