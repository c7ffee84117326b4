#pragma once
// Mending a Motion-JPEG AVI recording that its writer never finished.

// The writer puts a recording's index (idx1) and its frame counts (in the
// avih, strh and odml headers) in only when it closes the file; a crash or
// kill -9 leaves the frames without them, and many players then play the
// file badly or not at all. RepairCutAvi mends the file open as `fd`
// (read and write) in place: it keeps every whole frame up to the first
// that is cut short or not a frame, drops the rest, and writes the index
// and the counts; past 1 GB, where the file goes on in further RIFF chunks
// (OpenDML), the last chunk's index (ix00) and its entry in the super index
// (indx). Returns the number of frames kept (0 when none reached
// the disk), or -1 with the reason in `error` when the file is not such an
// AVI. It reads nothing outside the file, whatever the file holds.
long RepairCutAvi(int fd, const char** error);
