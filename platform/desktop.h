#pragma once
// The user's folders and the desktop's file manager.
#include <functional>
#include <string>

// The user's documents folder (created when missing), without a trailing
// "/"; "" when there is none.
std::string DocumentsFolder();

// Opens `folder` in the desktop's file manager. Tests replace the opener so
// that no file manager starts.
void OpenFolderInFileManager(const std::string& folder);
void SetFolderOpener(std::function<void(const std::string&)> opener);
