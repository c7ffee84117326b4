#pragma once
// Where the open and save dialogs start: the folder of the photo last opened
// or saved, remembered across runs; the Pictures folder the first time;
// empty (the dialog's own choice) when neither is there.
#include <string>

std::string PhotoDialogFolder();
// After a photo at `path` was opened or saved.
void RememberPhotoFolder(const std::string& path);
