#pragma once
// The live picture keeps the camera's shape: it is scaled to the largest
// size of the camera's aspect ratio that fits where it goes, never
// stretched.
#include <opencv2/core.hpp>

// The largest rectangle of `source`'s aspect ratio inside `area`, centred in
// it, with even width and height (what the video writer wants); empty when
// either is empty.
cv::Rect FitCentred(cv::Size source, const cv::Rect& area);

// `picture` scaled to fit inside a black canvas of `canvas`'s size, centred:
// a recording keeps the size it started with when the picture changes shape
// (another camera, a resized window). `picture` already of that size is
// returned as it is.
cv::Mat FitInside(const cv::Mat& picture, cv::Size canvas);

// `picture` scaled to `size` for being seen, in the window or the recording:
// averaged when it shrinks, so that a filter's lines a pixel wide stay lines
// rather than being sampled away; linear when it grows.
cv::Mat ScaleForView(const cv::Mat& picture, cv::Size size);

// `frame` scaled to `size` as the live picture is, before its effects: a
// picture taken is scaled the same way, so that the main window's filters
// see it as the live filter saw it. Empty when either is.
cv::Mat ScaleLikeLive(const cv::Mat& frame, cv::Size size);

// Three channels for the colour video writer; one-channel pictures (the grey
// filters) are spread over blue, green and red.
cv::Mat AsColour(const cv::Mat& picture);
