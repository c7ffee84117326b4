#pragma once
// Recordings that a crash or kill -9 cut off, found at the next start.
#include <string>
#include <vector>

// Finds the hidden files that recordings into `recording` (the path of
// Video.avi) were written into and that no running program holds any more
// (CreateLockedTemporary), mends each (RepairCutAvi) and keeps it beside
// `recording` under a visible name that replaces nothing:
// "Video (recovered 2026-12-16 10-31).avi", the time of its last frame.
// One in which no frame reached the disk is removed. Returns the paths of
// the recordings kept.
std::vector<std::string> RecoverCutRecordings(const std::string& recording);
