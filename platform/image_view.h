#pragma once
// A picture shown inside a dialog control. It is one of OpenCV's named
// windows, its drawing area put inside the control, so that the picture is
// drawn there and the mouse reports image pixels. This is the only code that
// speaks to OpenCV's windows.
#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "imageio/colour_profile.h"
#include "platform/wnd.h"

class CDialogEx;

// The left mouse button over the view: pressed, the pointer moved (with or
// without the button), released.
enum class StrokeEvent { Press, Move, Release };

class ImageView {
 public:
  // Views of one name are one window: OpenCV knows its windows by name.
  explicit ImageView(std::string name) : m_name(std::move(name)) {}
  const std::string& Name() const { return m_name; }

  // Makes the named window, once for the program (it outlives the dialogs
  // that embed it), and sizes it to `width` x `height`.
  void Create(int width, int height);
  // Puts the drawing area inside `control`. The window's own frame is kept,
  // because OpenCV finds windows by name among top-level frames, but without
  // a window on the screen: neither the desktop nor its accessibility bus
  // ever sees it.
  void Embed(CWnd& control);
  // Hands the drawing area back to its hidden frame before `control` goes
  // away, so the window keeps working for the next embedding.
  void Release();
  void Resize(int width, int height);
  // Draws `image`, its numbers in the space of the colour profile last set
  // (see SetColourProfile), converted to sRGB for the screen.
  void Show(const cv::Mat& image);
  // The ICC profile of the photo whose pictures are shown from now on (none:
  // sRGB). A photo in a wider space (Adobe RGB, Display P3) is drawn
  // converted to sRGB, or it would look dull; what is saved keeps its own
  // numbers and profile. Applies from the next Show.
  void SetColourProfile(const std::vector<uchar>& profile);
  // `image` with the transparency `alpha` (8-bit, its size; empty for none),
  // shown over a checkerboard.
  void Show(const cv::Mat& image, const cv::Mat& alpha);
  // Until a picture is shown, the view's area shows `text` instead: one
  // line, centred, in the window's text colour on its background. The first
  // Show takes it away.
  void ShowHint(const std::string& text);

  // Strokes over the view, in image pixels, go to `handler`, run through
  // `dialog`'s handler guard as `action`. One handler a view; a new one
  // replaces it. While a handler is set, the view's area takes the keyboard
  // focus (Tab and a click reach it); otherwise it never does.
  using StrokeHandler = std::function<void(StrokeEvent event, int x, int y)>;
  void SetStrokeHandler(CDialogEx& dialog, const char* action, StrokeHandler handler);
  // No more strokes for the handler; its dialog may go.
  void ClearStrokeHandler();

  bool HasStrokeHandler() const;

  // Moving about a picture larger than the view. `pan` moves the view over
  // it by (dx, dy) shown pixels, right and down positive: a drag with the
  // left button while no strokes take it (the picture follows the pointer),
  // the wheel (Shift+wheel across) and, while the area has the focus, the
  // arrow keys. `zoom` gets Ctrl+wheel's notches, positive away from the
  // user, with the pointer's place in shown pixels. Both run through
  // `dialog`'s handler guard as `action`; set once an embedding.
  struct Navigation {
    std::function<void(int dx, int dy)> pan;
    std::function<void(int steps, int x, int y)> zoom;
  };
  void SetNavigation(CDialogEx& dialog, const char* action, Navigation navigation);
  void ClearNavigation();
  // While the view can be moved, its area takes the keyboard focus, for
  // the arrow keys, as it does while strokes go somewhere.
  void SetPannable(bool pannable);

  // The picture last shown, as drawn (over the checkerboard where it has
  // transparency).
  const cv::Mat& Shown() const { return m_shown; }
  // What was drawn of it: in sRGB.
  const cv::Mat& OnScreen() const { return m_onScreen; }
  // The embedded drawing area (null when not embedded), for tests that send
  // it real mouse events.
  HWND Widget() const;
  // The control the view is embedded in (null when not embedded).
  HWND Area() const;

 private:
  std::string m_name;
  cv::Mat m_shown, m_onScreen;
  imageio::SrgbForScreen m_toScreen;
};
