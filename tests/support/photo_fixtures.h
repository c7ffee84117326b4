#pragma once
// The files a user may hand to "Open", to the face swap or to orlena-fx:
// broken ones, odd but valid ones, and ones that are not files at all. Each
// entry point's test runs the same table.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace testing_support {

struct PhotoFixture {
  const char* what;  // the row's name, also the test's name
  std::string file;  // name in the scratch folder; bytes, not always UTF-8
  // Writes the fixture at `path` (the folder exists).
  std::function<void(const std::string& path)> make;
  // A photo that must open: its decoded size, and whether it shows a face.
  bool opens = false;
  cv::Size size;
  bool hasFace = false;
  // For the others: a word of the reason that the message must give.
  std::string reason;
  // The file disappears between the user choosing it and the program
  // reading it.
  bool removedAfterChoosing = false;
  // Only meaningful without root's power to read anything.
  bool needsNonRoot = false;
  // The path is not in the scratch folder (a device).
  bool absolute = false;
  // A folder: a file dialog goes into it rather than choosing it.
  bool isFolder = false;
  // For a photo that OpenCV's codecs refuse: the picture it shows, known
  // from how the fixture was made, as another reader would show it.
  std::function<cv::Mat()> shows;
  // For a photo of which not all is kept: what the window says once it is
  // open, after the quoted path ("is an animated WebP: ...").
  std::string openNote;
};

// The table, in a fixed order.
const std::vector<PhotoFixture>& PhotoFixtures();

// The fixture's path inside `folder`.
std::string FixturePath(const PhotoFixture& fixture, const std::string& folder);

// Every regular file under `folder` (recursively) with its bytes, to show
// that nothing was changed, added or left behind.
std::vector<std::pair<std::string, std::string>> FolderContents(const std::string& folder);

// A test name made of the row's name: letters and digits only.
std::string FixtureTestName(const PhotoFixture& fixture);

// The base name of a path, for finding it in a message.
std::string BaseName(const std::string& path);

// The valid-UTF-8 part of a name up to its first invalid byte: what a message
// that shows the name as text surely contains.
std::string PrintablePrefix(const std::string& name);

void PrintTo(const PhotoFixture& fixture, std::ostream* os);

// An animated WebP of `frames` (8-bit BGR, one size), each a lossless
// frame over the whole canvas.
std::vector<uchar> AnimatedWebp(const std::vector<cv::Mat>& frames);
// Valid files that cannot be read: a TIFF of 4-bit CMYK samples, and a JPEG
// whose frame says 12-bit samples.
std::vector<uchar> CmykTiffOf4Bits();
std::vector<uchar> JpegOf12BitSamples();

}  // namespace testing_support
