/*
 * Loads a shared library from the modules folder and fills in the caller's function pointers, all
 * of them or, when a symbol is missing, none.
 */
#include "imageio/modules.h"

#include <dlfcn.h>

#include "imageio/paths.h"

namespace imageio {

bool OpenModule(const std::string& fileName, const std::string& what,
                std::initializer_list<std::pair<const char*, void**>> functions, std::string* problem) {
  const std::string path = ModulesFolder() + "/" + fileName;
  // RTLD_NOW makes unresolved functions fail here, not at their first call.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    *problem = "the " + what + " module cannot be loaded (" + (why ? why : path) + ")";
    return false;
  }
  for (const auto& [name, function] : functions) {
    *function = ::dlsym(handle, name);
    if (*function) continue;
    // Clears the pointers already found too, so no caller sees half a module.
    for (const auto& found : functions) *found.second = nullptr;
    *problem = "the " + what + " module " + path + " is not the one this program needs";
    return false;
  }
  // The handle stays open, which keeps the functions callable.
  return true;
}

}  // namespace imageio
