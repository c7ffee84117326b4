/*
 * Both functions fetch the same pair of entry points, looked up on whichever call comes first, and
 * turn their int results, where 1 alone means success, into a path or a bool.
 */
#include "cli/trash_loader.h"

#include "imageio/modules.h"

namespace cli {
namespace {

using MoveFn = int (*)(const std::string*, std::string*);
using RestoreFn = int (*)(const std::string*, const std::string*);

struct TrashModule {
  MoveFn move = nullptr;
  RestoreFn restore = nullptr;
  std::string problem;
};

// Opened once: a batch may replace many of its inputs.
const TrashModule& Module() {
  // A failed open is kept too: later calls give the same problem without trying again.
  static const TrashModule module = [] {
    TrashModule m;
    void* move = nullptr;
    void* restore = nullptr;
    if (imageio::OpenModule("orlena-fx-trash.so", "trash",
                            {{"orlena_fx_move_to_trash", &move}, {"orlena_fx_restore_from_trash", &restore}},
                            &m.problem)) {
      // Set only on success, so a null pointer tells the callers that the module did not open.
      m.move = reinterpret_cast<MoveFn>(move);
      m.restore = reinterpret_cast<RestoreFn>(restore);
    }
    return m;
  }();
  return module;
}

}  // namespace

std::string MoveToTrashThroughModule(const std::string& path, std::string* problem) {
  const TrashModule& module = Module();
  std::string inTrash;
  if (!module.move) {
    *problem = module.problem;
  } else if (module.move(&path, &inTrash) != 1) {
    // `problem` stays as the caller passed it here; only a failed open writes it.
    inTrash.clear();
  }
  return inTrash;
}

bool RestoreFromTrashThroughModule(const std::string& inTrash, const std::string& path) {
  const TrashModule& module = Module();
  return module.restore && module.restore(&inTrash, &path) == 1;
}

}  // namespace cli
