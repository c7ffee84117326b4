// orlena-fx's way to the desktop's Trash, in a module of its own: QtCore,
// with ICU and GLib, costs every start of orlena-fx a millisecond or two,
// so only a run whose output replaces its input opens it (trash_loader.cpp).
// Nothing is thrown across the boundary.
#include <string>

#include "platform/trash.h"

// 1 with where the file went in `inTrash`; 0 when no trash can take it.
extern "C" __attribute__((visibility("default"))) int orlena_fx_move_to_trash(const std::string* path,
                                                                            std::string* inTrash) {
  try {
    *inTrash = MoveToTrash(*path);
  } catch (...) {
    inTrash->clear();
  }
  return inTrash->empty() ? 0 : 1;
}

// 1 once the file is back at `path` and the Trash has forgotten it.
extern "C" __attribute__((visibility("default"))) int orlena_fx_restore_from_trash(const std::string* inTrash,
                                                                                 const std::string* path) {
  try {
    return RestoreFromTrash(*inTrash, *path) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
