/*
 * Checks that a landmark model is loaded once for each state of its file, and that a bad file
 * fails with a message naming it. The tests put a link, file or folder in the scratch folder, call
 * face::LandmarkModel on its path, then look at the LandmarkModelLoads counter or the exception
 * text. Counts are compared with a value taken at the start of the test, because other tests in
 * the same process may have loaded models already.
 */
#include "face/landmark_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "face_test_support.h"

namespace {

using face_test::ModelPath;
using face_test::WriteFile;

class LandmarkModel : public face_test::ScratchFolder {
 protected:
  // Points `link` at `target` by renaming a new symlink over it, the way a
  // deployment swaps files.
  void SwapLink(const std::string& link, const std::string& target) {
    // symlink fails if the name exists, so the link is made under a spare name. The rename uses
    // that name up, which lets a test swap the same link repeatedly.
    const std::string fresh = link + ".new";
    ASSERT_EQ(symlink(target.c_str(), fresh.c_str()), 0);
    ASSERT_EQ(rename(fresh.c_str(), link.c_str()), 0);
  }

  // The message must hold the quoted file name, the scratch folder and `words`, so `path` has to
  // end in that file name. Exceptions of other types are not caught here and fail the test.
  void ExpectFailureNamingFile(const std::string& path, const std::string& words) {
    try {
      face::LandmarkModel(path);
      ADD_FAILURE() << "loaded " << path;
    } catch (const face::LandmarkModelError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("\"shape_predictor_68_face_landmarks.dat\""), std::string::npos) << message;
      EXPECT_NE(message.find(dir_), std::string::npos) << message;
      EXPECT_NE(message.find(words), std::string::npos) << message;
    }
  }

  // An absolute path, since a relative link target would be resolved from the scratch folder
  // instead of the working directory.
  const std::string real_ = std::filesystem::canonical(ModelPath()).string();
};

TEST_F(LandmarkModel, IsKeptWhileTheFileStaysAndReloadedWhenItChanges) {
  const std::string path = Path("shape_predictor_68_face_landmarks.dat");
  SwapLink(path, real_);
  const unsigned before = face::LandmarkModelLoads();

  const dlib::shape_predictor* first = &face::LandmarkModel(path);
  EXPECT_EQ(first->num_parts(), 68u);
  EXPECT_EQ(face::LandmarkModelLoads(), before + 1);
  EXPECT_EQ(&face::LandmarkModel(path), first);
  EXPECT_EQ(face::LandmarkModelLoads(), before + 1) << "unchanged file read again";

  // The target is the same file as before; only the link is new, and that alone must cause a
  // reload.
  SwapLink(path, real_);
  EXPECT_EQ(face::LandmarkModel(path).num_parts(), 68u);
  EXPECT_EQ(face::LandmarkModelLoads(), before + 2) << "swapped link not noticed";

  // A newer modification time of the link alone is a change too.
  const timespec times[2] = {{0, UTIME_NOW}, {12345, 0}};
  // AT_SYMLINK_NOFOLLOW changes the link's own time and leaves the model file it points at
  // untouched.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  face::LandmarkModel(path);
  EXPECT_EQ(face::LandmarkModelLoads(), before + 3) << "touched link not noticed";

  // Replaced by something that is not a model, then removed, then back.
  const std::string garbage = Path("garbage.dat");
  WriteFile(garbage, "this is not a shape predictor");
  SwapLink(path, garbage);
  ExpectFailureNamingFile(path, "cannot be loaded");
  ASSERT_EQ(unlink(path.c_str()), 0);
  ExpectFailureNamingFile(path, "was not found in " + dir_);
  SwapLink(path, real_);
  EXPECT_EQ(face::LandmarkModel(path).num_parts(), 68u);
}

TEST_F(LandmarkModel, EachBadFileFailsWithAMessageNamingIt) {
  const std::string name = "shape_predictor_68_face_landmarks.dat";
  const struct {
    const char* what;
    void (*make)(const std::string& path);
    const char* words;
  } cases[] = {
      {"missing", [](const std::string&) {}, "was not found in"},
      {"folder", [](const std::string& p) { std::filesystem::create_directory(p); },
       "is not a regular file"},
      {"empty", [](const std::string& p) { WriteFile(p, ""); }, "cannot be loaded"},
      {"text", [](const std::string& p) { WriteFile(p, "hello\n"); }, "cannot be loaded"},
      {"wrong version", [](const std::string& p) { WriteFile(p, std::string("\x02\x00\x00\x00", 4)); },
       "cannot be loaded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case, so every bad file can carry the name the message check expects.
    const std::string folder = Path(c.what);
    std::filesystem::create_directory(folder);
    c.make(folder + "/" + name);
    ExpectFailureNamingFile(folder + "/" + name, c.words);
  }
}

}  // namespace
