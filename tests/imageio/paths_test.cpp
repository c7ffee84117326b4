// The path helpers every folder lookup of the programs goes through.
#include <gtest/gtest.h>

#include "imageio/paths.h"

namespace {

TEST(Paths, SplitAtTheLastSlashAndDot) {
  // The root keeps its slash as folder, while a path without a slash gets ".". A slash at the end
  // leaves the name empty. The dot is looked for in the name alone, so "photos.d/noext" has no
  // extension.
  const struct {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
  } cases[] = {
      {"/opt/orlena/bin/orlena", "/opt/orlena/bin", "orlena", ""},
      {"/orlena", "/", "orlena", ""},
      {"orlena", ".", "orlena", ""},
      {"", ".", "", ""},
      {"a/b/", "a/b", "", ""},
      {"photos/holiday.2026/beach.JPG", "photos/holiday.2026", "beach.JPG", ".JPG"},
      {"photos.d/noext", "photos.d", "noext", ""},
      {"archive.tar.png", ".", "archive.tar.png", ".png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(ExtensionOf(c.path), c.extension) << c.path;
  }
}

}  // namespace
