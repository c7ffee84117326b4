// An output that is its own input, however it is named, sends the input to
// the desktop's Trash at the last moment, as the window's first "Save" does;
// any other output leaves the Trash alone.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "effect_table/effect_table.h"
#include "imageio/image_io.h"
#include "tests/cli/orlena_fx_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kPhoto = ORLENA_TEST_DATA "/mona.png";

std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  if (fs::is_directory(folder))
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// True when the file at `path` holds the sketch of kPhoto, as the library
// makes it (a PNG, so every pixel is known).
bool HoldsTheSketch(const std::string& path) {
  std::string error;
  const cv::Mat expected = fx::FindEffect("sketch")->run(ReadPhoto(kPhoto, &error), {});
  const cv::Mat written = cv::imread(path, cv::IMREAD_UNCHANGED);
  return written.size() == expected.size() && written.type() == expected.type() &&
         cv::countNonZero(written.reshape(1) != expected.reshape(1)) == 0;
}

class OutputOverInput : public OrlenaFx {
 protected:
  void SetUp() override {
    OrlenaFx::SetUp();
    original_ = Slurp(kPhoto);
    fs::copy_file(kPhoto, Path("a.png"));
  }

  std::string original_;
};

// Each names a.png again as the output, in its own way; the file replaced,
// and so the one in the Trash, is a.png every time.
TEST_F(OutputOverInput, AnOutputThatIsItsInputSendsTheInputToTheTrash) {
  const struct {
    const char* how;
    std::function<void()> prepare;
    std::vector<std::string> args;
    std::string input;
  } cases[] = {
      {"the same path", [] {}, {"sketch", Path("a.png"), Path("a.png")}, Path("a.png")},
      {"another spelling", [&] { fs::create_directory(Path("sub")); },
       {"sketch", Path("a.png"), dir_ + "/./sub/../a.png"}, Path("a.png")},
      {"a symbolic link to it", [&] { fs::create_symlink("a.png", Path("link.png")); },
       {"sketch", Path("a.png"), Path("link.png")}, Path("a.png")},
      {"a hard link of it", [&] { fs::create_hard_link(Path("a.png"), Path("hard.png")); },
       {"sketch", Path("hard.png"), Path("a.png")}, Path("hard.png")},
      {"--out-dir its own folder", [] {}, {"sketch", "--out-dir", dir_ + "/.", Path("a.png")}, Path("a.png")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    fs::remove_all(TrashFolder());
    for (const char* name : {"sub", "link.png", "hard.png", "a.png"}) fs::remove_all(Path(name));
    fs::copy_file(kPhoto, Path("a.png"));
    c.prepare();

    const ToolRun run = Tool(c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(HoldsTheSketch(Path("a.png")));
    const bool batch = c.args[1] == "--out-dir";
    EXPECT_EQ(CountLines(run.err, "orlena-fx: "), batch ? 2 : 1) << run.err;
    EXPECT_EQ(CountLines(run.err, std::string("orlena-fx: ") + (batch ? "[1/1] " : "") + "the original '" + c.input +
                                      "' is in the Trash"),
              1)
        << run.err;
    ASSERT_EQ(FileNames(TrashFolder() + "/files"), std::vector<std::string>{"a.png"});
    EXPECT_TRUE(Slurp(TrashFolder() + "/files/a.png") == original_) << "the original's bytes changed";
    EXPECT_NE(Slurp(TrashFolder() + "/info/a.png.trashinfo").find("\nPath=" + Path("a.png") + "\n"),
              std::string::npos);
  }
}

// Another file, even one with the same name or the same bytes, is replaced
// as before: nothing goes to the Trash and nothing more is said.
TEST_F(OutputOverInput, AnyOtherOutputLeavesTheTrashEmpty) {
  fs::create_directory(Path("out"));
  fs::copy_file(kPhoto, Path("out/a.png"));
  fs::copy_file(kPhoto, Path("copy.png"));
  const std::vector<std::vector<std::string>> runs = {
      {"sketch", Path("a.png"), Path("new.png")},
      {"sketch", Path("a.png"), Path("copy.png")},
      {"sketch", "--out-dir", Path("out"), Path("a.png")},
  };
  for (const auto& args : runs) {
    const ToolRun run = Tool(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("Trash"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("original"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(HoldsTheSketch(Path("new.png")));
  EXPECT_TRUE(HoldsTheSketch(Path("copy.png")));
  EXPECT_TRUE(HoldsTheSketch(Path("out/a.png")));
  EXPECT_TRUE(Slurp(Path("a.png")) == original_);
  EXPECT_EQ(FileNames(TrashFolder() + "/files"), std::vector<std::string>{});
}

// A data folder that cannot hold a Trash: the input is replaced as asked,
// but never silently, and nothing is left beside it.
TEST_F(OutputOverInput, WhereNoTrashCanTakeItTheInputIsReplacedAndThatIsSaid) {
  dataHome_ = home_ + "/not-a-folder";
  std::ofstream(dataHome_) << "a file where the data folder should be";
  const ToolRun run = Tool({"sketch", Path("a.png"), Path("a.png")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "orlena-fx: the original '" + Path("a.png") + "' is replaced: no trash can take it\n");
  EXPECT_TRUE(HoldsTheSketch(Path("a.png")));
  EXPECT_EQ(Listing(), std::vector<std::string>{"a.png"});
  EXPECT_EQ(FileNames(home_), std::vector<std::string>{"not-a-folder"});
}

}  // namespace
