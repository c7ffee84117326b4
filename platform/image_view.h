#pragma once
// Puts the drawing area of one of OpenCV's named windows inside a dialog
// control, so that cv::imshow draws there and mouse callbacks get image
// pixel coordinates.
#include <functional>
#include <string>

#include "platform/wnd.h"

class CDialogEx;

// The named window must exist (cv::namedWindow). Its own frame is kept,
// hidden, because OpenCV finds windows by name among top-level frames.
void EmbedImageView(const std::string& windowName, CWnd& control);

// Hands the drawing area back to its hidden frame before `control` goes
// away, so the named window keeps working for the next embedding.
void ReleaseImageView(const std::string& windowName);

// The embedded drawing area (null when not embedded), for tests that send
// it real mouse events.
HWND ImageViewWidget(const std::string& windowName);

// Mouse events over the view, in image pixels (OpenCV's event, x, y and
// flags), go to `handler`, run through `dialog`'s handler guard as
// `action`. One handler a view; a new one replaces it.
using ImageMouseHandler = std::function<void(int event, int x, int y, int flags)>;
void SetImageViewMouseHandler(const std::string& windowName, CDialogEx& dialog, const char* action,
                              ImageMouseHandler handler);
// No more mouse events for the view's handler; its dialog may go.
void ClearImageViewMouseHandler(const std::string& windowName);
