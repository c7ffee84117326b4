#pragma once
// A recording goes to a temporary file beside Video.avi and replaces it only
// once it is known to be whole, so a failed recording never costs the
// previous video.
#include <string>

// True when the AVI file at `path` is whole: its RIFF chunks, whose sizes
// the writer fills in when it closes the file, cover the file exactly. A
// writer that ran out of disk leaves them unfilled or pointing past the end.
bool IsCompleteAvi(const std::string& path, std::string* error);

// The hidden file a recording is written into, beside `target`
// (".Video.avi.XXXXXX.avi"), held under an exclusive advisory lock (flock)
// while `lockFd` stays open: a program starting meanwhile can tell a
// recording in progress from one a crash cut off (RecoverCutRecordings).
// An empty path, with `error`, when the folder cannot take it.
struct RecordingTemporary {
  std::string path;
  int lockFd = -1;
};
RecordingTemporary CreateLockedTemporary(const std::string& target, std::string* error);

// Puts the finished recording `temp` in place of `target` (ReplaceWithTemporary).
// The video there before goes to the Trash at the last moment, so that a
// second recording does not cost the first; where no trash can take it, it
// is replaced as it always was. Should the new file fail to take its place
// after all, the previous one comes back from the Trash.
bool PutRecordingInPlace(const std::string& temp, const std::string& target, std::string* error);

// Where recordings go: the documents folder followed by "/Video.avi"; with
// `createFolder` false, "" when that folder does not exist yet.
std::string GetDocumentsFolder();
std::string RecordingPath(bool createFolder = true);
