#pragma once
// Runs the built orlena-fx as a user would, in a scratch folder of its own,
// with a home of its own, whose Trash takes what orlena-fx sends there.
#include <sys/resource.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

struct ToolRun {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path);

// How many lines of `text` start with `prefix`.
int CountLines(const std::string& text, const std::string& prefix);

class OrlenaFx : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const;

  // Runs orlena-fx with `args`; a positive `fileLimit` caps the size of
  // files it may write, in bytes.
  ToolRun Tool(const std::vector<std::string>& args, rlim_t fileLimit = 0) const;

  // The folder's entries, to see that nothing was left behind.
  std::vector<std::string> Listing() const;

  // The Trash of orlena-fx's data folder.
  std::string TrashFolder() const { return dataHome_ + "/Trash"; }

  std::string dir_;
  std::string home_;
  // orlena-fx's XDG_DATA_HOME: home_/.local/share unless a test points it
  // elsewhere.
  std::string dataHome_;
};
