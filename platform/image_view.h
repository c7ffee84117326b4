#pragma once
// Puts the drawing area of one of OpenCV's named windows inside a dialog
// control, so that cv::imshow draws there and mouse callbacks get image
// pixel coordinates.
#include <string>

#include "platform/wnd.h"

// The named window must exist (cv::namedWindow). Its own frame is kept,
// hidden, because OpenCV finds windows by name among top-level frames.
void EmbedImageView(const std::string& windowName, CWnd& control);

// Hands the drawing area back to its hidden frame before `control` goes
// away, so the named window keeps working for the next embedding.
void ReleaseImageView(const std::string& windowName);

// The embedded drawing area (null when not embedded), for tests that send
// it real mouse events.
HWND ImageViewWidget(const std::string& windowName);
