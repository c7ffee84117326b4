#pragma once
// A picture shown inside a dialog control. It is one of OpenCV's named
// windows, its drawing area put inside the control, so that the picture is
// drawn there and the mouse reports image pixels. This is the only code that
// speaks to OpenCV's windows.
#include <functional>
#include <opencv2/core.hpp>
#include <string>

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
  void Show(const cv::Mat& image);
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

  // The embedded drawing area (null when not embedded), for tests that send
  // it real mouse events.
  HWND Widget() const;

 private:
  std::string m_name;
};
