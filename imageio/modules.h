#pragma once
// What would slow every start of the programs if linked (OpenCV's other
// codecs, Exiv2, dlib) lives in modules of ours, opened on first use from
// ModulesFolder().
#include <initializer_list>
#include <string>
#include <utility>

namespace imageio {

// Opens the module `fileName` and sets each function pointer to the symbol
// of its name. On failure returns false, leaves the pointers null and says
// why in `*problem`, naming the module after `what` ("image-format").
// Modules stay loaded: the libraries they link keep global state.
bool OpenModule(const std::string& fileName, const std::string& what,
                std::initializer_list<std::pair<const char*, void**>> functions, std::string* problem);

}  // namespace imageio
