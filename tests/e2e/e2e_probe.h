#pragma once
// What the end-to-end script cannot see from outside the program: where the
// controls sit on screen, what the screen must show, and what a saved photo
// must hold.
#include <iosfwd>
#include <string>

#include <opencv2/core.hpp>

namespace e2e {

// One line per control of the main and the camera window, tab-separated:
// window, name (caption, or the kind for controls without one), x, y,
// width, height in client pixels, converted from the templates' dialog units
// with the dialog font's base units on this display, as the windows do.
void PrintControlPlaces(std::ostream& out);

// Whether the message box whose client area is `box` on the screenshot
// shows exactly `text`: a box with that title and text is laid out off
// screen and its text compared pixel for pixel.
std::string CheckMessageBoxShown(const std::string& screenshot, cv::Rect box,
                                 const std::string& title, const std::string& text);

// How high the main window's picture area may begin: below its other
// controls by as much as they stand below the window's top.
int PictureTopBelowTheControls();

// The picture area of a main window whose client area is clientSize, and a
// photo of photoSize fitted into it as "Open" fits it.
struct PictureFit {
  cv::Rect area;    // in client pixels
  cv::Size fitted;  // the photo's size on screen
};
PictureFit FitPhoto(cv::Size clientSize, cv::Size photoSize);

// Checks of a saved file; each returns an empty string when it holds, or
// what is wrong.
std::string CheckSketchSaved(const std::string& saved, const std::string& original,
                             cv::Size clientSize);
// The photo saved with no change: the decoded pixels themselves.
std::string CheckSavedAsOpened(const std::string& saved, const std::string& original, cv::Size clientSize);
// A horizontal stroke from (x0, y) to (x1, y) in the fitted photo's pixels.
struct Stroke {
  int x0, x1, y;
};
std::string CheckMosaicSaved(const std::string& saved, const std::string& before,
                             cv::Size clientSize, Stroke stroke);
// Whether the screenshot shows, with its top-left corner at `at`, exactly
// what the window shows after opening the photo and then: "photo" nothing
// more, "sketch" the Sketch filter, "nostalgic" the Nostalgic filter.
std::string CheckShown(const std::string& screenshot, cv::Point at, const std::string& kind,
                       const std::string& photo, cv::Size clientSize);
// Whether two screenshots agree on a rectangle.
std::string CheckSameArea(const std::string& a, const std::string& b, cv::Rect r);

}  // namespace e2e
