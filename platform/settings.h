#pragma once
// What the program remembers between runs, in the user's configuration
// folder ($XDG_CONFIG_HOME/corvish-orlena/orlena.conf, ~/.config by default).
#include <string>

// The value kept under `key`; empty when none is.
std::string ReadSetting(const std::string& key);
void WriteSetting(const std::string& key, const std::string& value);
