#pragma once
// The small path helpers the program needs, in one place.
#include <string>

// The folder part of `path` without the trailing "/": "." for a bare name,
// "/" for a file at the root.
std::string FolderOf(const std::string& path);
// What follows the last "/"; empty for a path that ends in one.
std::string FileNameOf(const std::string& path);
// The extension with its dot (".jpg"); empty when the file name has none.
std::string ExtensionOf(const std::string& path);
// Where the hidden temporary files beside `target` begin: ".NAME." in its
// folder, followed by six random letters and a suffix of the writer's.
std::string HiddenTemporaryPrefix(const std::string& target);
// The folder of the running executable, where the landmark model lies.
std::string ProgramFolder();
// The folder of the modules the programs open on demand, beneath it.
std::string ModulesFolder();
