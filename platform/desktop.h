#pragma once
// The user's folders and the desktop's file manager.
#include <functional>
#include <string>

// The user's documents folder (created when missing, unless `create` is
// false), without a trailing "/"; "" when there is none.
std::string DocumentsFolder(bool create = true);

// The user's pictures folder (XDG), without a trailing "/"; "" when there is none.
std::string PicturesFolder();

// Opens `folder` in the desktop's file manager; false when no launcher for
// it could be started. Tests replace the opener so that no file manager starts.
bool OpenFolderInFileManager(const std::string& folder);
void SetFolderOpener(std::function<bool(const std::string&)> opener);
